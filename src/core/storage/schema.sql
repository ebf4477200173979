-- Money is stored as integer kopecks (1/100 rouble); quantities are REAL, because fractions are allowed for kg, l and m.
-- Stock is never stored: the quantity of a variant is the sum of its stock_movements rows, and that table is append-only.

CREATE TABLE settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE users (
  id            INTEGER PRIMARY KEY,
  remote_id     TEXT UNIQUE,
  email         TEXT NOT NULL UNIQUE,
  display_name  TEXT NOT NULL,
  password_hash TEXT,
  role          TEXT NOT NULL CHECK (role IN ('owner', 'cashier')),
  created_at    TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE categories (
  id   INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);

CREATE TABLE products (
  id          INTEGER PRIMARY KEY,
  title       TEXT NOT NULL,
  author      TEXT,
  publisher   TEXT,
  category_id INTEGER REFERENCES categories(id),
  unit        TEXT NOT NULL DEFAULT 'pcs' CHECK (unit IN ('pcs', 'kg', 'l', 'm')),
  min_stock   REAL NOT NULL DEFAULT 0,
  archived    INTEGER NOT NULL DEFAULT 0,
  created_at  TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE variants (
  id             INTEGER PRIMARY KEY,
  product_id     INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
  name           TEXT NOT NULL,
  sku            TEXT,
  barcode        TEXT UNIQUE,
  purchase_price INTEGER NOT NULL DEFAULT 0,
  sale_price     INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX variants_product ON variants(product_id);

CREATE TABLE custom_fields (
  id   INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  type TEXT NOT NULL CHECK (type IN ('text', 'number', 'date', 'bool'))
);

CREATE TABLE custom_field_values (
  product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
  field_id   INTEGER NOT NULL REFERENCES custom_fields(id) ON DELETE CASCADE,
  value      TEXT,
  PRIMARY KEY (product_id, field_id)
);

CREATE TABLE suppliers (
  id    INTEGER PRIMARY KEY,
  name  TEXT NOT NULL,
  phone TEXT,
  note  TEXT
);

CREATE TABLE receipts (
  id          INTEGER PRIMARY KEY,
  supplier_id INTEGER REFERENCES suppliers(id),
  user_id     INTEGER REFERENCES users(id),
  note        TEXT,
  created_at  TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE receipt_items (
  id             INTEGER PRIMARY KEY,
  receipt_id     INTEGER NOT NULL REFERENCES receipts(id),
  variant_id     INTEGER NOT NULL REFERENCES variants(id),
  qty            REAL NOT NULL,
  purchase_price INTEGER NOT NULL
);

CREATE TABLE sales (
  id         INTEGER PRIMARY KEY,
  user_id    INTEGER REFERENCES users(id),
  subtotal   INTEGER NOT NULL,
  discount   INTEGER NOT NULL DEFAULT 0,
  total      INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE sale_items (
  id         INTEGER PRIMARY KEY,
  sale_id    INTEGER NOT NULL REFERENCES sales(id),
  variant_id INTEGER NOT NULL REFERENCES variants(id),
  qty        REAL NOT NULL,
  price      INTEGER NOT NULL,
  discount   INTEGER NOT NULL DEFAULT 0,
  total      INTEGER NOT NULL
);

CREATE TABLE stock_movements (
  id         INTEGER PRIMARY KEY,
  variant_id INTEGER NOT NULL REFERENCES variants(id),
  delta      REAL NOT NULL,
  kind       TEXT NOT NULL CHECK (kind IN ('receipt', 'sale', 'writeoff')),
  reason     TEXT CHECK (reason IN ('damaged', 'lost', 'count', 'other')),
  note       TEXT,
  receipt_id INTEGER REFERENCES receipts(id),
  sale_id    INTEGER REFERENCES sales(id),
  user_id    INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX movements_variant ON stock_movements(variant_id);
CREATE INDEX movements_created ON stock_movements(created_at);

CREATE TRIGGER movements_no_update BEFORE UPDATE ON stock_movements
BEGIN
  SELECT RAISE(ABORT, 'stock history is append-only');
END;

CREATE TRIGGER movements_no_delete BEFORE DELETE ON stock_movements
BEGIN
  SELECT RAISE(ABORT, 'stock history is append-only');
END;

CREATE VIEW variant_stock AS
  SELECT v.id AS variant_id, COALESCE(SUM(m.delta), 0) AS qty
  FROM variants v
  LEFT JOIN stock_movements m ON m.variant_id = v.id
  GROUP BY v.id;
