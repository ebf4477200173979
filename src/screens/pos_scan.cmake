# The scan-and-search field and the window-wide scanner listener, shared by the point of sale, the
# stock list and the goods receipt.
target_sources(qelbo_ui PRIVATE
  pos/scan_key_char.h pos/scan_key_char.cpp
  pos/scan_burst.h pos/scan_burst.cpp
  pos/scan_listener.h pos/scan_listener.cpp
  pos/scan_suggestions.h pos/scan_suggestions.cpp
  pos/scan_input.h pos/scan_input.cpp
)
