// Read before every neutral source in the check's macOS model (clang
// -include): what Apple's SDK gives that glibc, compiled with
// _XOPEN_SOURCE=700 (POSIX and XSI only, no GNU or BSD extras), does not, or
// gives differently. Everything else the neutral code takes from libc is
// assumed to be the same on both.
#pragma once

// <Availability.h> names the deployment target; libraries read it (JSON for
// Modern C++ leaves out std::filesystem before macOS 10.15).
#define __MAC_OS_X_VERSION_MIN_REQUIRED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__

#include <pthread.h>
#include <spawn.h>

extern "C" {
// macOS names only the calling thread; glibc's form takes the thread too.
int pthread_setname_np(const char* name) __attribute__((availability(macos, introduced = 10.6)));
}

// A posix_spawn flag: every descriptor that the file actions do not set up
// is closed in the child. glibc has posix_spawn_file_actions_addclosefrom_np
// instead, which macOS lacks.
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000
