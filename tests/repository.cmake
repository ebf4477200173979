qelbo_test(tst_catalogue_repository SOURCES tst_catalogue_repository.cpp repository_fixture.h)
qelbo_test(tst_stock_documents SOURCES tst_stock_documents.cpp repository_fixture.h)

# The local-day filters, once east of UTC and once west of it.
qelbo_test(tst_report_queries SOURCES tst_report_queries.cpp repository_fixture.h ENV TZ=Asia/Vladivostok)
add_test(NAME tst_report_queries_west COMMAND tst_report_queries)
set_tests_properties(tst_report_queries_west PROPERTIES TIMEOUT 300
  ENVIRONMENT "${QELBO_TEST_ENV};TZ=America/Los_Angeles")
