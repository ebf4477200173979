# The window's frame: session gate, main layout with sidebar and routes, the low-stock reminder and
# the first-run tour.
target_sources(qelbo_ui PRIVATE
  router.h router.cpp
  nav_entries.h nav_entries.cpp
  page_context.h
  use_session.h use_session.cpp
  shortcut_prefix.h
  window_insets.h
  form_validation.h form_validation.cpp
  sidebar_item.h sidebar_item.cpp
  sidebar.h sidebar.cpp
  low_stock_alert.h low_stock_alert.cpp
  app_shell.h app_shell.cpp
  session_gate.h session_gate.cpp
  tour/tour_step.h tour/tour_step.cpp
  tour/tour.h tour/tour.cpp
  tour/tour_popover.h tour/tour_popover.cpp
  tour/tour_overlay.h tour/tour_overlay.cpp
)
