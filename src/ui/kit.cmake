# The component kit and its theme: widgets, so they belong to qelbo_ui.
target_sources(qelbo_ui PRIVATE
  kit/theme.h kit/theme.cpp
  kit/icon.h kit/icon.cpp
  kit/focus_ring.h kit/focus_ring.cpp
  kit/key_cap.h kit/key_cap.cpp
  kit/button.h kit/button.cpp
)

# Only the line icons the screens use, tinted at run time to the colour of the text around them.
file(GLOB kit_line_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/line/*.svg)
qt_add_resources(qelbo_ui kit_line_icons PREFIX /icons/line BASE ${PROJECT_SOURCE_DIR}/resources/icons/line
  FILES ${kit_line_icons})
