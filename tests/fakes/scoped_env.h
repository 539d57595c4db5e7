// An environment variable set for one test; afterwards it is as it was, unset
// again if it was unset.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class ScopedEnv {
public:
    ScopedEnv(const char* variable, QByteArrayView value)
        : variable_(variable), before_(qgetenv(variable)), wasSet_(qEnvironmentVariableIsSet(variable)) {
        qputenv(variable_, value.toByteArray());
    }
    ~ScopedEnv() {
        if (wasSet_)
            qputenv(variable_, before_);
        else
            qunsetenv(variable_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* variable_;
    QByteArray before_;
    bool wasSet_;
};
