#include "core/accounts/account_failure.h"

#include "core/base/texts.h"

#include "core/accounts/account_error.h"
#include "core/storage/storage_failure.h"

AccountFailure AccountFailure::fromCurrentException()
{
    try {
        throw;
    } catch (const NetworkError &e) {
        return { Kind::Network, e.message() };
    } catch (const AccountError &e) {
        return { Kind::Account, e.message() };
    } catch (const AppError &e) {
        // A storage step that failed in the engine is told in its own sentence, as any screen's is.
        return { Kind::Other, storageFailureText(e) };
    } catch (const std::exception &e) {
        return { Kind::Other, QString::fromUtf8(e.what()) };
    } catch (...) {
        return { Kind::Other, texts::errors::unknown() };
    }
}
