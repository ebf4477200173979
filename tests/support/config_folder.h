#pragma once

#include <QTemporaryDir>

// A temporary configuration folder for the whole test: settings.ini and qelbo.db of the code under
// test land here instead of in the user's own folder, and go with the test.
class ConfigFolder : public QTemporaryDir {
public:
    ConfigFolder();
};
