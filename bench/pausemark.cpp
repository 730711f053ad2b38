// Preloaded into korvalo by bench_movie: writes the monotonic time, in ms, at
// which the designed pause before a movie's page ends to the file named by
// PAUSE_MARK_FILE, so that the first frame can be timed from the pause's end
// rather than from launch. The page is written the moment the pause is over:
// its rename into place marks it (a sleep of 400-600 ms marks it too, for
// builds that slept through the pause).
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

int IsPause(const struct timespec* request)
{
    const long long ms = static_cast<long long>(request->tv_sec) * 1000 + request->tv_nsec / 1000000;
    return ms >= 400 && ms <= 600;
}

void Mark()
{
    const char* path = getenv("PAUSE_MARK_FILE");
    if (!path)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int length = snprintf(line, sizeof line, "%.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, size_t(length));
        close(fd);
    }
}

} // namespace

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    static int (*real)(const struct timespec*, struct timespec*);
    if (!real)
        real = reinterpret_cast<int (*)(const struct timespec*, struct timespec*)>(dlsym(RTLD_NEXT, "nanosleep"));
    const int result = real(request, remaining);
    if (IsPause(request))
        Mark();
    return result;
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining)
{
    static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
    if (!real)
        real = reinterpret_cast<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    const int result = real(clock, flags, request, remaining);
    if (!(flags & TIMER_ABSTIME) && IsPause(request))
        Mark();
    return result;
}

extern "C" int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    const size_t length = strlen(to);
    const char page[] = "/temp.html";
    if (result == 0 && length >= sizeof page - 1 && strcmp(to + length - (sizeof page - 1), page) == 0)
        Mark();
    return result;
}
