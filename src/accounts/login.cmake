# The sign-in screen is a widget, so it belongs to qelbo_ui while the rest of accounts stays in core.
target_sources(qelbo_ui PRIVATE login_page.h login_page.cpp)
