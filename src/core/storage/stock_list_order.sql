-- The stock list in its order from an index walk: the live products by title. Its first rows then
-- come with the first steps of the read, and the whole list needs no sort in the engine or after it.
CREATE INDEX products_archived_title ON products(archived, title);
