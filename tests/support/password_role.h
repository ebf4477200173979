#pragma once

#include <QString>

// A role on the run's cluster that must give its password (scram-sha-256), with a database of its own
// whose name needs the password file's escapes (':' and '\'). The cluster trusts every other local
// connection, so its rules get a first line for this role alone. Made once per process.
namespace testEngine {

struct PasswordRole {
    QString role;
    QString database;
    QString password; // holds ':', '\', a quote and a space
    QString socket; // the cluster's socket folder
    int port = 0;
};

const PasswordRole &passwordRole();

} // namespace testEngine
