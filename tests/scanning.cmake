# Barcode scanning: decoding pictures, the camera loop, the scan field and the global scan listener.
# A private temporary folder: the test proves decoding leaves nothing there, which tests running
# beside it in a shared /tmp would blur.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tmp-scan-decode)
qelbo_test(tst_scan_decode SOURCES tst_scan_decode.cpp ENV TMPDIR=${CMAKE_CURRENT_BINARY_DIR}/tmp-scan-decode)
target_compile_definitions(tst_scan_decode PRIVATE QELBO_SCAN_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/scanning")
qelbo_test(tst_scan_listener SOURCES tst_scan_listener.cpp)
qelbo_test(tst_scan_camera SOURCES tst_scan_camera.cpp)
target_compile_definitions(tst_scan_camera PRIVATE QELBO_SCAN_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/scanning")
qelbo_test(tst_scan_input SOURCES tst_scan_input.cpp)
target_compile_definitions(tst_scan_input PRIVATE QELBO_SCAN_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/scanning")

# End to end: xdotool presses a code's physical keys into a real window under Xvfb, with the US and
# the Russian layout.
add_executable(e2e_scan_window e2e_scan_window.cpp)
target_link_libraries(e2e_scan_window PRIVATE qelbo_ui)
# The script starts its own Xvfb servers (xvfb-run -a), one per layout.
add_test(NAME e2e_scan COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_scan.sh $<TARGET_FILE:e2e_scan_window>)
set_tests_properties(e2e_scan PROPERTIES TIMEOUT 180 LABELS e2e
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;LC_ALL=C.UTF-8")
