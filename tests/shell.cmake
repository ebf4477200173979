# The sign-in screen, the shell and the tour, offscreen, against the real development account service.
foreach(t tst_login_page tst_app_shell)
  qelbo_test(${t} SOURCES ${t}.cpp e2e_shell_service.h)
  target_compile_definitions(${t} PRIVATE ACCOUNT_SERVICE_BIN="$<TARGET_FILE:qelbo-account-service>")
  add_dependencies(${t} qelbo-account-service)
endforeach()
qelbo_test(tst_tour SOURCES tst_tour.cpp)

# End to end: the real executable under its own Xvfb, keys from xdotool, a temporary home.
add_test(NAME e2e_shell COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_shell.sh $<TARGET_FILE:qelbo>
  $<TARGET_FILE:qelbo-account-service>)
set_tests_properties(e2e_shell PROPERTIES TIMEOUT 180 LABELS e2e
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;LC_ALL=C.UTF-8")
