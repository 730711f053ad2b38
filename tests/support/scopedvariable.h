/*
 * Remembers a variable's state, changes it and puts it back at the end of the scope.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets or unsets an environment variable for a test's length.
class ScopedVariable {
public:
    // The old state is read before the body changes it. qgetenv() is empty both for an unset and
    // for an empty variable, so the flag tells them apart.
    ScopedVariable(const char* name, const QByteArray& value, bool set)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

    // A copy would restore the variable twice.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* m_name;
    QByteArray m_old;
    bool m_wasSet;
};
