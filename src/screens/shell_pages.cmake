# The five screens the shell routes to.
target_sources(qelbo_ui PRIVATE
  catalogue/stock_page.h catalogue/stock_page.cpp
  pos/pos_page.h pos/pos_page.cpp
  reports/history_page.h reports/history_page.cpp
  reports/reports_page.h reports/reports_page.cpp
  settings/settings_page.h settings/settings_page.cpp
)
