#include "core/audio/internal/quiet_sound_libraries.h"

#include <cstdlib>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace core {

namespace {

#if defined(__linux__) && !defined(__ANDROID__)
// libasound's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}

bool quietAlsa() {
    // Kept open for the life of the process: closing it could unload the
    // library, and the handler with it, before OpenAL Soft loads it again.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return false;
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    return set && set(&dropAlsaError) == 0;
}
#else
bool quietAlsa() { return false; }
#endif

bool quietOnce() {
#if !defined(_WIN32)
    setenv("ALSOFT_LOGLEVEL", "0", 0);  // 0: keep a level the environment names
#endif
    return quietAlsa();
}

}  // namespace

bool quietSoundLibraries() {
    static const bool quiet = quietOnce();
    return quiet;
}

}  // namespace core
