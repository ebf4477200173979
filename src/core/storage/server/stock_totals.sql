-- The ledger's sum per variant, kept by the ledger itself: every movement adds its delta to its
-- variant's total in the same transaction, so reads never sum the whole ledger. The ledger stays
-- append-only, so the total stays exact. A variant without movements has no row: its stock is 0.
CREATE TABLE stock_totals (
  variant_id bigint PRIMARY KEY REFERENCES variants(id),
  qty        double precision NOT NULL
);

INSERT INTO stock_totals (variant_id, qty)
  SELECT variant_id, SUM(delta) FROM stock_movements GROUP BY variant_id;

CREATE FUNCTION movements_total() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO stock_totals AS t (variant_id, qty) VALUES (NEW.variant_id, NEW.delta)
    ON CONFLICT (variant_id) DO UPDATE SET qty = t.qty + excluded.qty;
  RETURN NULL;
END $$;

CREATE TRIGGER movements_total AFTER INSERT ON stock_movements
  FOR EACH ROW EXECUTE FUNCTION movements_total();
