-- The ledger's sum per variant, kept by the ledger itself: every movement adds its delta to its
-- variant's total in the same transaction, so reads never sum the whole ledger. The ledger stays
-- append-only, so the total stays exact. A variant without movements has no row: its stock is 0.
CREATE TABLE stock_totals (
  variant_id INTEGER PRIMARY KEY REFERENCES variants(id),
  qty        REAL NOT NULL
);

INSERT INTO stock_totals (variant_id, qty)
  SELECT variant_id, SUM(delta) FROM stock_movements GROUP BY variant_id;

CREATE TRIGGER movements_total AFTER INSERT ON stock_movements
BEGIN
  INSERT INTO stock_totals (variant_id, qty) VALUES (NEW.variant_id, NEW.delta)
    ON CONFLICT (variant_id) DO UPDATE SET qty = qty + excluded.qty;
END;
