-- Stock totals at 6 decimal places. Quantities carry at most 3, but a binary sum of them carries
-- crumbs that depend on the order of summing; rounded at every step, any order of the same movements
-- gives the same total.
CREATE OR REPLACE FUNCTION movements_total() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO stock_totals AS t (variant_id, qty) VALUES (NEW.variant_id, round(NEW.delta, 6))
    ON CONFLICT (variant_id) DO UPDATE SET qty = round(t.qty + excluded.qty, 6);
  RETURN NULL;
END $$;

-- The totals kept so far, taken afresh from the ledger; the live table follows through its trigger.
UPDATE stock_totals SET qty = COALESCE((
  SELECT round(SUM(m.delta), 6) FROM stock_movements m WHERE m.variant_id = stock_totals.variant_id), 0);

CREATE OR REPLACE VIEW variant_stock AS
  SELECT v.id AS variant_id, COALESCE(round(SUM(m.delta), 6), 0) AS qty
  FROM variants v
  LEFT JOIN stock_movements m ON m.variant_id = v.id
  GROUP BY v.id;
