#include "platform/movie/soundlibraries.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// Looked up in what libmpv has loaded rather than linked, so Korvalo needs
// none of these libraries itself and quiets only those that are there.
template <typename Function>
Function Find(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackMessage(const char*) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using JackMessageHandler = void (*)(const char*);

// PipeWire's level for no messages at all (SPA_LOG_LEVEL_NONE).
constexpr int PipeWireSilent = 0;

} // namespace

void QuietSoundLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto set = Find<int (*)(AlsaErrorHandler)>("snd_lib_error_set_handler"))
            set(IgnoreAlsaError);
        if (auto set = Find<void (*)(JackMessageHandler)>("jack_set_error_function"))
            set(IgnoreJackMessage);
        if (auto set = Find<void (*)(JackMessageHandler)>("jack_set_info_function"))
            set(IgnoreJackMessage);
        if (auto set = Find<void (*)(int)>("pw_log_set_level"))
            set(PipeWireSilent);
    });
}
