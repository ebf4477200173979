-- Index-only sums of the ledger per variant: stock lookups stay fast at any catalogue size.
CREATE INDEX movements_variant_delta ON stock_movements(variant_id, delta);
