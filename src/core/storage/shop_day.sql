-- The shop's day: returns, payments by cash or card, receipt numbers per till and the cash shift.

-- A shift belongs to the till (one drawer). The user who opened it is recorded; others may sell in
-- it. It stays open until closed, and a till has at most one open shift at a time.
CREATE TABLE shifts (
  id            INTEGER PRIMARY KEY,
  till          INTEGER NOT NULL DEFAULT 1,
  opened_by     INTEGER REFERENCES users(id),
  opened_at     TEXT NOT NULL DEFAULT (datetime('now')),
  opening_cash  INTEGER NOT NULL DEFAULT 0 CHECK (opening_cash >= 0),
  closed_by     INTEGER REFERENCES users(id),
  closed_at     TEXT,
  counted_cash  INTEGER,
  expected_cash INTEGER
);

CREATE UNIQUE INDEX shifts_open_per_till ON shifts(till) WHERE closed_at IS NULL;
CREATE INDEX shifts_opened ON shifts(opened_at);

-- Cash put into the drawer or taken out of it during a shift.
CREATE TABLE cash_moves (
  id         INTEGER PRIMARY KEY,
  shift_id   INTEGER NOT NULL REFERENCES shifts(id),
  kind       TEXT NOT NULL CHECK (kind IN ('in', 'out')),
  amount     INTEGER NOT NULL CHECK (amount > 0),
  note       TEXT,
  user_id    INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX cash_moves_shift ON cash_moves(shift_id);

-- Each sale gets a number of its own per till, and the shift it was sold in.
ALTER TABLE sales ADD COLUMN shift_id INTEGER REFERENCES shifts(id);
ALTER TABLE sales ADD COLUMN till INTEGER NOT NULL DEFAULT 1;
ALTER TABLE sales ADD COLUMN receipt_no INTEGER;

-- The sales made so far are numbered in the order they were made.
UPDATE sales SET receipt_no = numbered.n
  FROM (SELECT id, row_number() OVER (ORDER BY id) AS n FROM sales) AS numbered
  WHERE numbered.id = sales.id;

CREATE UNIQUE INDEX sales_till_receipt ON sales(till, receipt_no);
CREATE INDEX sales_shift ON sales(shift_id);

-- What a sale was paid with: the amounts add up to the sale's total. The cash row keeps what the
-- customer handed over and the change, so that a printed receipt can show them.
CREATE TABLE sale_payments (
  id             INTEGER PRIMARY KEY,
  sale_id        INTEGER NOT NULL REFERENCES sales(id),
  method         TEXT NOT NULL CHECK (method IN ('cash', 'card')),
  amount_kopecks INTEGER NOT NULL CHECK (amount_kopecks >= 0),
  cash_received  INTEGER,
  change_kopecks INTEGER,
  UNIQUE (sale_id, method)
);

-- Before payments were recorded every sale was paid in cash.
INSERT INTO sale_payments (sale_id, method, amount_kopecks) SELECT id, 'cash', total FROM sales ORDER BY id;

-- A return: with its sale, or without a receipt (no sale). The refund is split into what went back
-- in cash and what went back to the card.
CREATE TABLE returns (
  id          INTEGER PRIMARY KEY,
  sale_id     INTEGER REFERENCES sales(id),
  user_id     INTEGER REFERENCES users(id),
  created_at  TEXT NOT NULL DEFAULT (datetime('now')),
  reason      TEXT,
  note        TEXT,
  shift_id    INTEGER REFERENCES shifts(id),
  refund_cash INTEGER NOT NULL DEFAULT 0 CHECK (refund_cash >= 0),
  refund_card INTEGER NOT NULL DEFAULT 0 CHECK (refund_card >= 0)
);

CREATE INDEX returns_sale ON returns(sale_id);
CREATE INDEX returns_created ON returns(created_at);
CREATE INDEX returns_shift ON returns(shift_id);

CREATE TABLE return_items (
  id             INTEGER PRIMARY KEY,
  return_id      INTEGER NOT NULL REFERENCES returns(id),
  sale_item_id   INTEGER REFERENCES sale_items(id),
  variant_id     INTEGER NOT NULL REFERENCES variants(id),
  qty            REAL NOT NULL CHECK (qty > 0),
  refund_kopecks INTEGER NOT NULL CHECK (refund_kopecks >= 0),
  damaged        INTEGER NOT NULL DEFAULT 0 CHECK (damaged IN (0, 1))
);

CREATE INDEX return_items_return ON return_items(return_id);
CREATE INDEX return_items_sale_item ON return_items(sale_item_id);

-- Documents of money are never deleted, as the stock history is not.
CREATE TRIGGER sale_payments_no_delete BEFORE DELETE ON sale_payments
BEGIN
  SELECT RAISE(ABORT, 'payments are never deleted');
END;

CREATE TRIGGER returns_no_delete BEFORE DELETE ON returns
BEGIN
  SELECT RAISE(ABORT, 'returns are never deleted');
END;

CREATE TRIGGER return_items_no_delete BEFORE DELETE ON return_items
BEGIN
  SELECT RAISE(ABORT, 'returns are never deleted');
END;

CREATE TRIGGER shifts_no_delete BEFORE DELETE ON shifts
BEGIN
  SELECT RAISE(ABORT, 'shifts are never deleted');
END;

CREATE TRIGGER cash_moves_no_delete BEFORE DELETE ON cash_moves
BEGIN
  SELECT RAISE(ABORT, 'cash moves are never deleted');
END;

-- The ledger learns the kind "return" and which return a movement belongs to. A CHECK cannot be
-- altered, so the table is made again with the same ids. The view names the table and would make
-- the rename fail, so it goes first; the totals' trigger goes with the old table and comes back
-- only after the copy, so the rows copied are not counted twice.
DROP VIEW variant_stock;

CREATE TABLE stock_movements_next (
  id         INTEGER PRIMARY KEY,
  variant_id INTEGER NOT NULL REFERENCES variants(id),
  delta      REAL NOT NULL,
  kind       TEXT NOT NULL CHECK (kind IN ('receipt', 'sale', 'writeoff', 'return')),
  reason     TEXT CHECK (reason IN ('damaged', 'lost', 'count', 'other')),
  note       TEXT,
  receipt_id INTEGER REFERENCES receipts(id),
  sale_id    INTEGER REFERENCES sales(id),
  user_id    INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  return_id  INTEGER REFERENCES returns(id)
);

INSERT INTO stock_movements_next (id, variant_id, delta, kind, reason, note, receipt_id, sale_id, user_id, created_at)
  SELECT id, variant_id, delta, kind, reason, note, receipt_id, sale_id, user_id, created_at
  FROM stock_movements ORDER BY id;

DROP TABLE stock_movements;
ALTER TABLE stock_movements_next RENAME TO stock_movements;

CREATE INDEX movements_variant ON stock_movements(variant_id);
CREATE INDEX movements_created ON stock_movements(created_at);
CREATE INDEX movements_variant_delta ON stock_movements(variant_id, delta);
CREATE INDEX movements_created_cover ON stock_movements(created_at, kind, variant_id, delta, reason, note);
CREATE INDEX movements_return ON stock_movements(return_id) WHERE return_id IS NOT NULL;

CREATE TRIGGER movements_no_update BEFORE UPDATE ON stock_movements
BEGIN
  SELECT RAISE(ABORT, 'stock history is append-only');
END;

CREATE TRIGGER movements_no_delete BEFORE DELETE ON stock_movements
BEGIN
  SELECT RAISE(ABORT, 'stock history is append-only');
END;

CREATE TRIGGER movements_total AFTER INSERT ON stock_movements
BEGIN
  INSERT INTO stock_totals (variant_id, qty) VALUES (NEW.variant_id, round(NEW.delta, 6))
    ON CONFLICT (variant_id) DO UPDATE SET qty = round(qty + excluded.qty, 6);
END;

CREATE VIEW variant_stock AS
  SELECT v.id AS variant_id, COALESCE(round(SUM(m.delta), 6), 0) AS qty
  FROM variants v
  LEFT JOIN stock_movements m ON m.variant_id = v.id
  GROUP BY v.id;
