# The sign-in screen, the shell and the tour, offscreen, against the real development account service.
foreach(t tst_login_page tst_app_shell)
  qelbo_test(${t} SOURCES ${t}.cpp e2e_shell_service.h)
  target_compile_definitions(${t} PRIVATE ACCOUNT_SERVICE_BIN="$<TARGET_FILE:qelbo-account-service>")
  add_dependencies(${t} qelbo-account-service)
endforeach()
qelbo_test(tst_tour SOURCES tst_tour.cpp)
