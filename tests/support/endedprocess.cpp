/*
 * Forks a child that exits at once and reaps it, so the id returned no longer names a process.
 */
#include "support/endedprocess.h"

#include <sys/wait.h>
#include <unistd.h>

pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}
