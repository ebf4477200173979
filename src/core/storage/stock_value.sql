-- The stock value of the reports, kept by the live table itself: every row of stock_live added,
-- changed or taken away moves the sums by its term (its quantity, never below 0, at each price, in
-- whole kopecks, as a document line is valued) in the same transaction, so the reports read one row
-- instead of valuing every live variant. Whole kopecks add up exactly in any order, so the kept sums
-- are what the statement over the live table gives. One row here (slot 0); the server keeps one per
-- connection, and a read adds up the slots.
-- The term is written out rather than called as gross_kopecks, which only the application's own
-- connections know: a file written by another tool would refuse every write of stock. It is the same
-- for every quantity the application stores (at most 3 decimals): the thousandths are the nearest
-- whole number, the kopecks the product's thousandths rounded half upwards.
CREATE TABLE stock_value (
  slot        INTEGER PRIMARY KEY,
  at_purchase INTEGER NOT NULL,
  at_sale     INTEGER NOT NULL
);

INSERT INTO stock_value (slot, at_purchase, at_sale)
  SELECT 0, COALESCE(SUM((CASE WHEN (CAST(round(MAX(qty, 0) * 1000) AS INTEGER) * purchase_price + 500) >= 0 THEN (CAST(round(MAX(qty, 0) * 1000) AS INTEGER) * purchase_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(qty, 0) * 1000) AS INTEGER) * purchase_price + 500)) / 1000) END)), 0),
    COALESCE(SUM((CASE WHEN (CAST(round(MAX(qty, 0) * 1000) AS INTEGER) * sale_price + 500) >= 0 THEN (CAST(round(MAX(qty, 0) * 1000) AS INTEGER) * sale_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(qty, 0) * 1000) AS INTEGER) * sale_price + 500)) / 1000) END)), 0)
  FROM stock_live;

CREATE TRIGGER stock_value_new AFTER INSERT ON stock_live
BEGIN
  UPDATE stock_value SET
    at_purchase = at_purchase + (CASE WHEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.purchase_price + 500) >= 0 THEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.purchase_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.purchase_price + 500)) / 1000) END),
    at_sale = at_sale + (CASE WHEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.sale_price + 500) >= 0 THEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.sale_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.sale_price + 500)) / 1000) END)
  WHERE slot = 0;
END;

CREATE TRIGGER stock_value_changed AFTER UPDATE OF qty, purchase_price, sale_price ON stock_live
BEGIN
  UPDATE stock_value SET
    at_purchase = at_purchase - (CASE WHEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.purchase_price + 500) >= 0 THEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.purchase_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.purchase_price + 500)) / 1000) END)
      + (CASE WHEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.purchase_price + 500) >= 0 THEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.purchase_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.purchase_price + 500)) / 1000) END),
    at_sale = at_sale - (CASE WHEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.sale_price + 500) >= 0 THEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.sale_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.sale_price + 500)) / 1000) END)
      + (CASE WHEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.sale_price + 500) >= 0 THEN (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.sale_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(NEW.qty, 0) * 1000) AS INTEGER) * NEW.sale_price + 500)) / 1000) END)
  WHERE slot = 0;
END;

CREATE TRIGGER stock_value_gone AFTER DELETE ON stock_live
BEGIN
  UPDATE stock_value SET
    at_purchase = at_purchase - (CASE WHEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.purchase_price + 500) >= 0 THEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.purchase_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.purchase_price + 500)) / 1000) END),
    at_sale = at_sale - (CASE WHEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.sale_price + 500) >= 0 THEN (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.sale_price + 500) / 1000 ELSE -((999 - (CAST(round(MAX(OLD.qty, 0) * 1000) AS INTEGER) * OLD.sale_price + 500)) / 1000) END)
  WHERE slot = 0;
END;

-- A row that an insert replaces leaves without its delete triggers (the engine fires them for a
-- replacement only with recursive triggers on), so its term would stay in the sums. The live
-- table's own triggers therefore take the old row away first and insert plainly.
DROP TRIGGER stock_live_variant_new;
CREATE TRIGGER stock_live_variant_new AFTER INSERT ON variants
BEGIN
  DELETE FROM stock_live WHERE product_id = NEW.product_id AND variant_id = NEW.id;
  INSERT INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT p.id, NEW.id, COALESCE((SELECT qty FROM stock_totals WHERE variant_id = NEW.id), 0),
      p.min_stock, NEW.purchase_price, NEW.sale_price
    FROM products p WHERE p.id = NEW.product_id AND p.archived = 0;
END;

DROP TRIGGER stock_live_variant;
CREATE TRIGGER stock_live_variant AFTER UPDATE OF id, product_id, purchase_price, sale_price ON variants
BEGIN
  DELETE FROM stock_live WHERE product_id = OLD.product_id AND variant_id = OLD.id;
  DELETE FROM stock_live WHERE product_id = NEW.product_id AND variant_id = NEW.id;
  INSERT INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT p.id, NEW.id, COALESCE((SELECT qty FROM stock_totals WHERE variant_id = NEW.id), 0),
      p.min_stock, NEW.purchase_price, NEW.sale_price
    FROM products p WHERE p.id = NEW.product_id AND p.archived = 0;
END;

DROP TRIGGER stock_live_product_new;
CREATE TRIGGER stock_live_product_new AFTER INSERT ON products
BEGIN
  DELETE FROM stock_live WHERE product_id = NEW.id;
  INSERT INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT NEW.id, v.id, COALESCE(t.qty, 0), NEW.min_stock, v.purchase_price, v.sale_price
    FROM variants v LEFT JOIN stock_totals t ON t.variant_id = v.id
    WHERE v.product_id = NEW.id AND NEW.archived = 0;
END;

DROP TRIGGER stock_live_product;
CREATE TRIGGER stock_live_product AFTER UPDATE OF id, min_stock, archived ON products
BEGIN
  DELETE FROM stock_live WHERE product_id = OLD.id;
  DELETE FROM stock_live WHERE product_id = NEW.id;
  INSERT INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT NEW.id, v.id, COALESCE(t.qty, 0), NEW.min_stock, v.purchase_price, v.sale_price
    FROM variants v LEFT JOIN stock_totals t ON t.variant_id = v.id
    WHERE v.product_id = NEW.id AND NEW.archived = 0;
END;
