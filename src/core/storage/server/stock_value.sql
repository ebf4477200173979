-- The stock value of the reports, kept by the live table itself: every row of stock_live added,
-- changed or taken away moves the sums by its term (its quantity, never below 0, at each price, in
-- whole kopecks, as a document line is valued) in the same transaction, so the reports read a few
-- rows instead of valuing every live variant. Whole kopecks add up exactly in any order. Each
-- connection adds into a row of its own (its backend's process id; slot 0 holds the sums at the time
-- of this migration), so two tills that post at once never wait for each other's row nor deadlock on
-- it; a read adds up the slots, its own transaction's changes included.
CREATE TABLE stock_value (
  slot        bigint PRIMARY KEY,
  at_purchase bigint NOT NULL,
  at_sale     bigint NOT NULL
);

INSERT INTO stock_value (slot, at_purchase, at_sale)
  SELECT 0, COALESCE(SUM(gross_kopecks(greatest(qty, 0), purchase_price)), 0),
    COALESCE(SUM(gross_kopecks(greatest(qty, 0), sale_price)), 0)
  FROM stock_live;

CREATE FUNCTION stock_value_term() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  at_purchase_moved bigint := 0;
  at_sale_moved bigint := 0;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    at_purchase_moved := at_purchase_moved - gross_kopecks(greatest(OLD.qty, 0), OLD.purchase_price);
    at_sale_moved := at_sale_moved - gross_kopecks(greatest(OLD.qty, 0), OLD.sale_price);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    at_purchase_moved := at_purchase_moved + gross_kopecks(greatest(NEW.qty, 0), NEW.purchase_price);
    at_sale_moved := at_sale_moved + gross_kopecks(greatest(NEW.qty, 0), NEW.sale_price);
  END IF;
  IF at_purchase_moved <> 0 OR at_sale_moved <> 0 THEN
    INSERT INTO stock_value AS v (slot, at_purchase, at_sale)
      VALUES (pg_backend_pid(), at_purchase_moved, at_sale_moved)
    ON CONFLICT (slot) DO UPDATE SET at_purchase = v.at_purchase + excluded.at_purchase,
      at_sale = v.at_sale + excluded.at_sale;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER stock_value AFTER INSERT OR DELETE OR UPDATE OF qty, purchase_price, sale_price
  ON stock_live FOR EACH ROW EXECUTE FUNCTION stock_value_term();
