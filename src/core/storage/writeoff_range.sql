-- Write-offs per reason read the write-offs of a range of days. The covering index of the range's
-- movements hands over every sale and receipt of the range too (a million and a half lines in a busy
-- month), to keep a few hundred; this one holds the write-offs alone, so only write-offs pay for it.
CREATE INDEX movements_writeoff_created ON stock_movements(created_at, variant_id, delta, reason)
  WHERE kind = 'writeoff';
