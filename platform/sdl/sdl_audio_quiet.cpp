#include "platform/sdl/sdl_audio_quiet.hpp"

#include <dlfcn.h>

namespace vantor::sdl {

namespace {

// ALSA's snd_lib_error_handler_t and snd_lib_error_set_handler (alsa/error.h).
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void silent(const char*, int, const char*, int, const char*, ...) {}

// snd_lib_error_set_handler of the libasound.so.2 SDL loads, or null. The library stays loaded
// for the whole process, so SDL's later loads find the same one, with the handler set.
SetErrorHandler setHandler() {
    static const SetErrorHandler set = []() -> SetErrorHandler {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) return nullptr;
        return reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    }();
    return set;
}

}  // namespace

QuietAlsa::QuietAlsa() {
    if (SetErrorHandler set = setHandler()) quieted_ = set(silent) == 0;
}

QuietAlsa::~QuietAlsa() {
    if (quieted_) setHandler()(nullptr);
}

}  // namespace vantor::sdl
