/*
 * Gives up root for an unprivileged user id, permanently in a forked child or reversibly through
 * this process's effective ids.
 */
#include "support/unprivileged.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr unsigned Nobody = 65534;
}

unsigned UnprivilegedUid()
{
    return ::geteuid() == 0 ? Nobody : ::geteuid();
}

int RunUnprivileged(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Group first: after setuid gives up root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(255);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    const int code = WEXITSTATUS(status);
    // 255 marks a failed drop, so a body returning 255 or -1 yields -1; 256 becomes 0.
    return code == 255 ? -1 : code;
}

EffectivelyUnprivileged::EffectivelyUnprivileged() : m_wasRoot(::geteuid() == 0)
{
    if (m_wasRoot && (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0))
        std::abort();
}

EffectivelyUnprivileged::~EffectivelyUnprivileged()
{
    // User id first: restoring the group needs root.
    if (m_wasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
        std::abort();
}
