-- A sale's own id, made where the sale was rung up: a posting retried after its answer was lost finds
-- the sale it made instead of making a second one.
ALTER TABLE sales ADD COLUMN post_id TEXT;
CREATE UNIQUE INDEX sales_post_id ON sales(post_id) WHERE post_id IS NOT NULL;
