-- The reports read the documents of a range of days. The day bounds are turned into stored UTC times
-- once, so these indexes answer the ranges, and each holds every column its reads need.
CREATE INDEX sales_created ON sales(created_at, total);
CREATE INDEX sale_items_sale ON sale_items(sale_id, variant_id, qty, total);
CREATE INDEX movements_created_cover ON stock_movements(created_at, kind, variant_id, delta, reason, note);
