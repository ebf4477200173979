-- The stock value of the reports, kept by the live table itself: every row of stock_live added,
-- changed or taken away moves the sums by its term (its quantity, never below 0, at each price, in
-- whole kopecks, as a document line is valued) in the same transaction, so the reports read one row
-- instead of valuing every live variant. Whole kopecks add up exactly in any order, so the kept sums
-- are what the statement over the live table gives. One row here (slot 0); the server keeps one per
-- connection, and a read adds up the slots.
CREATE TABLE stock_value (
  slot        INTEGER PRIMARY KEY,
  at_purchase INTEGER NOT NULL,
  at_sale     INTEGER NOT NULL
);

INSERT INTO stock_value (slot, at_purchase, at_sale)
  SELECT 0, COALESCE(SUM(gross_kopecks(MAX(qty, 0), purchase_price)), 0),
    COALESCE(SUM(gross_kopecks(MAX(qty, 0), sale_price)), 0)
  FROM stock_live;

CREATE TRIGGER stock_value_new AFTER INSERT ON stock_live
BEGIN
  UPDATE stock_value SET
    at_purchase = at_purchase + gross_kopecks(MAX(NEW.qty, 0), NEW.purchase_price),
    at_sale = at_sale + gross_kopecks(MAX(NEW.qty, 0), NEW.sale_price)
  WHERE slot = 0;
END;

CREATE TRIGGER stock_value_changed AFTER UPDATE OF qty, purchase_price, sale_price ON stock_live
BEGIN
  UPDATE stock_value SET
    at_purchase = at_purchase - gross_kopecks(MAX(OLD.qty, 0), OLD.purchase_price)
      + gross_kopecks(MAX(NEW.qty, 0), NEW.purchase_price),
    at_sale = at_sale - gross_kopecks(MAX(OLD.qty, 0), OLD.sale_price)
      + gross_kopecks(MAX(NEW.qty, 0), NEW.sale_price)
  WHERE slot = 0;
END;

CREATE TRIGGER stock_value_gone AFTER DELETE ON stock_live
BEGIN
  UPDATE stock_value SET
    at_purchase = at_purchase - gross_kopecks(MAX(OLD.qty, 0), OLD.purchase_price),
    at_sale = at_sale - gross_kopecks(MAX(OLD.qty, 0), OLD.sale_price)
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
