# The component kit and its theme: widgets, so they belong to qelbo_ui.
target_sources(qelbo_ui PRIVATE
  kit/theme.h kit/theme.cpp
  kit/icon.h kit/icon.cpp
  kit/focus_ring.h kit/focus_ring.cpp
  kit/key_cap.h kit/key_cap.cpp
  kit/button.h kit/button.cpp
  kit/icon_label.h kit/icon_label.cpp
  kit/text_input.h kit/text_input.cpp
  kit/number_input.h kit/number_input.cpp
  kit/field.h kit/field.cpp
  kit/form_grid.h kit/form_grid.cpp
  kit/chip.h kit/chip.cpp
  kit/shadow.h kit/shadow.cpp
  kit/overlay.h kit/overlay.cpp
  kit/modal.h kit/modal.cpp
  kit/drawer.h kit/drawer.cpp
  kit/toast.h kit/toast.cpp
  kit/toast_host.h kit/toast_host.cpp
  kit/confirm_provider.h kit/confirm_provider.cpp
  kit/popover.h kit/popover.cpp
  kit/option_list.h kit/option_list.cpp
  kit/select_input.h kit/select_input.cpp
  kit/stepper.h kit/stepper.cpp
  kit/segmented_control.h kit/segmented_control.cpp
  kit/tabs.h kit/tabs.cpp
  kit/tab_panel.h kit/tab_panel.cpp
  kit/more_section.h kit/more_section.cpp
  kit/menu_button.h kit/menu_button.cpp
  kit/menu_list.h kit/menu_list.cpp
  kit/tooltip.h kit/tooltip.cpp
  kit/popover_button.h kit/popover_button.cpp
  kit/date_input.h kit/date_input.cpp
  kit/date_range_input.h kit/date_range_input.cpp
  kit/page_head.h kit/page_head.cpp
  kit/card.h kit/card.cpp
  kit/data_table.h kit/data_table.cpp
  kit/empty_state.h kit/empty_state.cpp
  kit/key_value_row.h kit/key_value_row.cpp
  kit/large_total.h kit/large_total.cpp
  kit/qty_mark.h kit/qty_mark.cpp
  kit/toolbar.h kit/toolbar.cpp
)

# Only the line icons the screens use, tinted at run time to the colour of the text around them.
file(GLOB kit_line_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/line/*.svg)
qt_add_resources(qelbo_ui kit_line_icons PREFIX /icons/line BASE ${PROJECT_SOURCE_DIR}/resources/icons/line
  FILES ${kit_line_icons})

# A development window showing every component; tests/kit.cmake renders the same page to PNG.
add_executable(kit_gallery kit/gallery/main.cpp kit/gallery/kit_gallery.h kit/gallery/kit_gallery.cpp)
target_link_libraries(kit_gallery PRIVATE qelbo_ui)
