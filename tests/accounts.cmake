qelbo_test(tst_account_local SOURCES tst_account_local.cpp)
qelbo_test(tst_account_client SOURCES tst_account_client.cpp)

# Runs the development account service as a separate process, as the application meets it.
qelbo_test(tst_account_sign_in SOURCES tst_account_sign_in.cpp)
target_compile_definitions(tst_account_sign_in PRIVATE ACCOUNT_SERVICE_BIN="$<TARGET_FILE:qelbo-account-service>")
add_dependencies(tst_account_sign_in qelbo-account-service)
