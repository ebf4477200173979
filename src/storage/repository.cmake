# The repository: every statement the screens run on the catalogue, the ledger and the reports.
target_sources(qelbo_core PRIVATE
  search_text.h search_text.cpp
  row_values.h
  savepoint.h
  stock_query.h stock_query.cpp
  catalogue_repository.h catalogue_repository.cpp
  stock_documents.h stock_documents.cpp
  report_queries.h report_queries.cpp
)
