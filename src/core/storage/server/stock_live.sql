-- Every live variant with what the low-stock count and the stock value read from it: its product's
-- minimum, its prices and its stock total (0 without movements). Triggers keep it in the same
-- transaction as every write that changes one of these, so each of the two reads scans one small
-- table instead of joining three. Keyed by product, then variant.
CREATE TABLE stock_live (
  product_id     bigint NOT NULL,
  variant_id     bigint NOT NULL,
  qty            double precision NOT NULL,
  min_stock      double precision NOT NULL,
  purchase_price bigint NOT NULL,
  sale_price     bigint NOT NULL,
  PRIMARY KEY (product_id, variant_id)
);

-- The low-stock count reads only this.
CREATE INDEX stock_live_low ON stock_live(variant_id) WHERE qty < min_stock;

-- The author list, distinct and in its order, from the index alone.
CREATE INDEX products_archived_author ON products(archived, author);

INSERT INTO stock_live (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
  SELECT p.id, v.id, COALESCE(t.qty, 0), p.min_stock, v.purchase_price, v.sale_price
  FROM variants v JOIN products p ON p.id = v.product_id
  LEFT JOIN stock_totals t ON t.variant_id = v.id
  WHERE p.archived = 0;

-- A variant's row made afresh from its product, its prices and its total; none for an archived
-- product.
CREATE FUNCTION stock_live_put(variant bigint) RETURNS void LANGUAGE sql AS $$
  INSERT INTO stock_live AS l (product_id, variant_id, qty, min_stock, purchase_price, sale_price)
    SELECT p.id, v.id, COALESCE((SELECT qty FROM stock_totals WHERE variant_id = v.id), 0),
      p.min_stock, v.purchase_price, v.sale_price
    FROM variants v JOIN products p ON p.id = v.product_id
    WHERE v.id = variant AND p.archived = 0
  ON CONFLICT (product_id, variant_id) DO UPDATE SET qty = excluded.qty,
    min_stock = excluded.min_stock, purchase_price = excluded.purchase_price,
    sale_price = excluded.sale_price
$$;

CREATE FUNCTION stock_live_total() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    UPDATE stock_live SET qty = 0
      WHERE product_id = (SELECT product_id FROM variants WHERE id = OLD.variant_id)
        AND variant_id = OLD.variant_id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    UPDATE stock_live SET qty = NEW.qty
      WHERE product_id = (SELECT product_id FROM variants WHERE id = NEW.variant_id)
        AND variant_id = NEW.variant_id;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER stock_live_total AFTER INSERT OR UPDATE OR DELETE ON stock_totals
  FOR EACH ROW EXECUTE FUNCTION stock_live_total();

CREATE FUNCTION stock_live_variant() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    DELETE FROM stock_live WHERE product_id = OLD.product_id AND variant_id = OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    PERFORM stock_live_put(NEW.id);
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER stock_live_variant AFTER INSERT OR DELETE OR UPDATE OF id, product_id, purchase_price,
  sale_price ON variants FOR EACH ROW EXECUTE FUNCTION stock_live_variant();

CREATE FUNCTION stock_live_product() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    DELETE FROM stock_live WHERE product_id = OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    PERFORM stock_live_put(v.id) FROM variants v WHERE v.product_id = NEW.id;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER stock_live_product AFTER INSERT OR DELETE OR UPDATE OF id, min_stock, archived
  ON products FOR EACH ROW EXECUTE FUNCTION stock_live_product();
