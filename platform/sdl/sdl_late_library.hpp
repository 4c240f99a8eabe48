// The libraries the window loads when it first uses them instead of linking them, so that they
// are neither loaded nor relocated before its first frame (fontconfig, libnotify, GIO): their
// calls found by name.
#pragma once

#include <dlfcn.h>

#include <cstring>

namespace vantor::sdl {

// Sets `out`, a function pointer, to the call `name` of `library` (a handle from dlopen, or
// RTLD_DEFAULT); whether the call is there.
template <typename F>
bool findCall(void* library, const char* name, F& out) {
    void* symbol = dlsym(library, name);
    std::memcpy(&out, &symbol, sizeof out);
    return out != nullptr;
}

}  // namespace vantor::sdl
