-- The stocktake: a count of what is on the shelves, kept while it is open (across restarts and users)
-- and posted as the movements that bring the ledger to what was counted.

-- A count covers the whole shop, one category, or only what gets scanned (a shelf). It is open until
-- it is posted or cancelled; the movements it posted name it.
CREATE TABLE counts (
  id          INTEGER PRIMARY KEY,
  scope       TEXT NOT NULL CHECK (scope IN ('shop', 'category', 'scanned')),
  category_id INTEGER REFERENCES categories(id),
  status      TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'posted', 'cancelled')),
  started_by  INTEGER REFERENCES users(id),
  started_at  TEXT NOT NULL DEFAULT (datetime('now')),
  closed_by   INTEGER REFERENCES users(id),
  closed_at   TEXT,
  receipt_id  INTEGER REFERENCES receipts(id),
  CHECK ((scope = 'category') = (category_id IS NOT NULL))
);

CREATE INDEX counts_status ON counts(status, id);

-- What was counted of a variant, and the ledger's figure at the moment it was last counted: a
-- movement after that moment (a sale while counting) is not the count's difference.
CREATE TABLE count_lines (
  count_id   INTEGER NOT NULL REFERENCES counts(id),
  variant_id INTEGER NOT NULL REFERENCES variants(id),
  counted    REAL NOT NULL CHECK (counted >= 0),
  expected   REAL NOT NULL,
  counted_at TEXT NOT NULL DEFAULT (datetime('now')),
  counted_by INTEGER REFERENCES users(id),
  PRIMARY KEY (count_id, variant_id)
) WITHOUT ROWID;

-- Codes scanned during a count that the catalogue does not know, with how often each came.
CREATE TABLE count_unknown (
  count_id INTEGER NOT NULL REFERENCES counts(id),
  code     TEXT NOT NULL,
  scans    INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (count_id, code)
) WITHOUT ROWID;

-- The ledger's write-offs and receipts that a count posted point back at it.
ALTER TABLE stock_movements ADD COLUMN count_id INTEGER REFERENCES counts(id);
CREATE INDEX movements_count ON stock_movements(count_id) WHERE count_id IS NOT NULL;
