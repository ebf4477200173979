target_sources(qelbo_core PRIVATE
  account_error.h
  account_failure.h account_failure.cpp
  account_service.h account_service.cpp
  user_record.h
  session.h
  registration_form.h
  local_accounts.h local_accounts.cpp
  sign_in.h sign_in.cpp
)
