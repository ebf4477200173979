-- Titles compare by their bytes, as the file compares them, whatever the cluster's locale: every
-- list ordered by title is then the file's order, and the stock list's reader, which takes the
-- engine's order as the list's, finds it so.
ALTER TABLE products ALTER COLUMN title TYPE text COLLATE "C";

-- The stock list in its order from an index walk: the live products by title. Its first rows then
-- come with the first steps of the read, and the whole list needs no sort in the engine or after it.
CREATE INDEX products_archived_title ON products(archived, title);
