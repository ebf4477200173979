#pragma once

#include <QString>

#include <exception>

// How an asynchronous account operation failed. The sign-in screen words each kind differently,
// so the kind survives the trip across threads instead of being folded into a text.
struct AccountFailure {
    enum class Kind {
        Network, // no answer from the account service
        Account, // the service refused; the message is for the user as it is
        Other, // storage failure, malformed answer, unusable address
    };
    Kind kind = Kind::Other;
    QString message;

    // Sorts a caught exception into its kind; call it from inside a catch block.
    static AccountFailure fromCurrentException();
};
