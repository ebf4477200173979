# Barcode scanning: decoding pictures, the camera loop, the scan field and the global scan listener.
qelbo_test(tst_scan_decode SOURCES tst_scan_decode.cpp)
target_compile_definitions(tst_scan_decode PRIVATE QELBO_SCAN_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/scanning")
qelbo_test(tst_scan_listener SOURCES tst_scan_listener.cpp)
qelbo_test(tst_scan_camera SOURCES tst_scan_camera.cpp)
target_compile_definitions(tst_scan_camera PRIVATE QELBO_SCAN_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/scanning")
