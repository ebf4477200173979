# The development account service. Part of the default build so that scripts/run finds it.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_executable(qelbo-account-service
  main.cpp
  account_server.h account_server.cpp
  account_store.h account_store.cpp
  password_hash.h password_hash.cpp
)
target_link_libraries(qelbo-account-service PRIVATE Qt6::Core PkgConfig::CPP_HTTPLIB PkgConfig::SQLITE3
  OpenSSL::Crypto)
set_target_properties(qelbo-account-service PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
  AUTOMOC OFF)
