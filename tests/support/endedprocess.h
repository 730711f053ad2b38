#pragma once

#include <sys/types.h>

// The id of a process that has just ended: what a killed writer leaves in
// the names of its files.
pid_t EndedProcess();
