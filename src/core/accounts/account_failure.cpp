#include "core/accounts/account_failure.h"

#include "core/base/texts.h"

#include "core/accounts/account_error.h"

AccountFailure AccountFailure::fromCurrentException()
{
    try {
        throw;
    } catch (const NetworkError &e) {
        return { Kind::Network, e.message() };
    } catch (const AccountError &e) {
        return { Kind::Account, e.message() };
    } catch (const AppError &e) {
        return { Kind::Other, e.message() };
    } catch (const std::exception &e) {
        return { Kind::Other, QString::fromUtf8(e.what()) };
    } catch (...) {
        return { Kind::Other, texts::errors::unknown() };
    }
}
