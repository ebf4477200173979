qelbo_test(tst_database SOURCES tst_database.cpp)
qelbo_test(tst_storage_thread SOURCES tst_storage_thread.cpp)
qelbo_test(tst_main_window SOURCES tst_main_window.cpp)

# Killed in the middle of a write, over and over; the file must still pass integrity_check.
add_executable(storage_writer storage_writer.cpp)
target_link_libraries(storage_writer PRIVATE qelbo_core)
qelbo_test(tst_crash_safety SOURCES tst_crash_safety.cpp TIMEOUT 600)
target_compile_definitions(tst_crash_safety PRIVATE STORAGE_WRITER="$<TARGET_FILE:storage_writer>")
add_dependencies(tst_crash_safety storage_writer)
