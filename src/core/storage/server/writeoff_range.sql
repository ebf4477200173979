-- Write-offs per reason read the write-offs of a range of days, from an index of the write-offs alone.
CREATE INDEX movements_writeoff_created ON stock_movements(created_at, variant_id, delta, reason)
  WHERE kind = 'writeoff';
