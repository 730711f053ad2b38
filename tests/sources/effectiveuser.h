#pragma once

#include "support/unprivileged.h"

#include <QtGlobal>

#include <unistd.h>

// Takes on the unprivileged user id for its lifetime when the tests run as
// root, so that a file of mode 000 really cannot be read by this process.
class EffectivelyUnprivileged {
public:
    EffectivelyUnprivileged() : m_wasRoot(::geteuid() == 0)
    {
        if (m_wasRoot && (::setegid(UnprivilegedUid()) != 0 || ::seteuid(UnprivilegedUid()) != 0))
            qFatal("cannot drop privileges");
    }
    ~EffectivelyUnprivileged()
    {
        if (m_wasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot regain privileges");
    }
    EffectivelyUnprivileged(const EffectivelyUnprivileged&) = delete;
    EffectivelyUnprivileged& operator=(const EffectivelyUnprivileged&) = delete;

private:
    bool m_wasRoot;
};
