-- Every live variant with what the low-stock count and the stock value read from it: its product's
-- minimum, its prices and its stock total (0 without movements). Triggers keep it in the same
-- transaction as every write that changes one of these, so each of the two reads scans one small
-- table instead of joining three. Keyed by product, then variant: the order in which the engine
-- joined them before, so the value adds its terms in the same order.
CREATE TABLE stock_live (
  product_id     INTEGER NOT NULL,
  variant_id     INTEGER NOT NULL,
  qty            NOT NULL,
  min_stock      REAL NOT NULL,
  purchase_price INTEGER NOT NULL,
  sale_price     INTEGER NOT NULL,
  PRIMARY KEY (product_id, variant_id)
) WITHOUT ROWID;

-- The low-stock count reads only this.
CREATE INDEX stock_live_low ON stock_live(variant_id) WHERE qty < min_stock;

-- The author list, distinct and in its order, from the index alone.
CREATE INDEX products_archived_author ON products(archived, author);

INSERT INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
  SELECT p.id, v.id, COALESCE(t.qty, 0), p.min_stock, v.purchase_price, v.sale_price
  FROM variants v JOIN products p ON p.id = v.product_id
  LEFT JOIN stock_totals t ON t.variant_id = v.id
  WHERE p.archived = 0;

CREATE TRIGGER stock_live_total_new AFTER INSERT ON stock_totals
BEGIN
  UPDATE stock_live SET qty = NEW.qty
    WHERE product_id = (SELECT product_id FROM variants WHERE id = NEW.variant_id)
      AND variant_id = NEW.variant_id;
END;

CREATE TRIGGER stock_live_total AFTER UPDATE ON stock_totals
BEGIN
  UPDATE stock_live SET qty = 0
    WHERE product_id = (SELECT product_id FROM variants WHERE id = OLD.variant_id)
      AND variant_id = OLD.variant_id;
  UPDATE stock_live SET qty = NEW.qty
    WHERE product_id = (SELECT product_id FROM variants WHERE id = NEW.variant_id)
      AND variant_id = NEW.variant_id;
END;

CREATE TRIGGER stock_live_total_gone AFTER DELETE ON stock_totals
BEGIN
  UPDATE stock_live SET qty = 0
    WHERE product_id = (SELECT product_id FROM variants WHERE id = OLD.variant_id)
      AND variant_id = OLD.variant_id;
END;

CREATE TRIGGER stock_live_variant_new AFTER INSERT ON variants
BEGIN
  INSERT OR REPLACE INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT p.id, NEW.id, COALESCE((SELECT qty FROM stock_totals WHERE variant_id = NEW.id), 0),
      p.min_stock, NEW.purchase_price, NEW.sale_price
    FROM products p WHERE p.id = NEW.product_id AND p.archived = 0;
END;

CREATE TRIGGER stock_live_variant AFTER UPDATE OF id, product_id, purchase_price, sale_price ON variants
BEGIN
  DELETE FROM stock_live WHERE product_id = OLD.product_id AND variant_id = OLD.id;
  INSERT OR REPLACE INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT p.id, NEW.id, COALESCE((SELECT qty FROM stock_totals WHERE variant_id = NEW.id), 0),
      p.min_stock, NEW.purchase_price, NEW.sale_price
    FROM products p WHERE p.id = NEW.product_id AND p.archived = 0;
END;

CREATE TRIGGER stock_live_variant_gone AFTER DELETE ON variants
BEGIN
  DELETE FROM stock_live WHERE product_id = OLD.product_id AND variant_id = OLD.id;
END;

CREATE TRIGGER stock_live_product_new AFTER INSERT ON products
BEGIN
  INSERT OR REPLACE INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT NEW.id, v.id, COALESCE(t.qty, 0), NEW.min_stock, v.purchase_price, v.sale_price
    FROM variants v LEFT JOIN stock_totals t ON t.variant_id = v.id
    WHERE v.product_id = NEW.id AND NEW.archived = 0;
END;

CREATE TRIGGER stock_live_product AFTER UPDATE OF id, min_stock, archived ON products
BEGIN
  DELETE FROM stock_live WHERE product_id = OLD.id;
  INSERT OR REPLACE INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT NEW.id, v.id, COALESCE(t.qty, 0), NEW.min_stock, v.purchase_price, v.sale_price
    FROM variants v LEFT JOIN stock_totals t ON t.variant_id = v.id
    WHERE v.product_id = NEW.id AND NEW.archived = 0;
END;

CREATE TRIGGER stock_live_product_gone AFTER DELETE ON products
BEGIN
  DELETE FROM stock_live WHERE product_id = OLD.id;
END;
