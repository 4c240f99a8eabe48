// The program's side of the late services: finding and loading libvantor-desktop.so.
#include <dlfcn.h>

#include <cstring>
#include <system_error>

#include "desktop/services.hpp"

// The installed library's folder relative to the installed program's, from the build.
#ifndef VANTOR_INSTALLED_LIBRARY
#define VANTOR_INSTALLED_LIBRARY "../lib/vantor-chest-workout"
#endif

namespace vantor::desktop {

namespace {

constexpr const char* kLibraryName = "libvantor-desktop.so";

}  // namespace

std::filesystem::path servicesLibraryFor(const std::filesystem::path& programDir) {
    std::error_code ec;
    const std::filesystem::path installed =
        (programDir / VANTOR_INSTALLED_LIBRARY / kLibraryName).lexically_normal();
    if (std::filesystem::is_regular_file(installed, ec)) return installed;
    return programDir / kLibraryName;  // the build tree
}

DesktopServices* loadDesktopServices(std::string& error, const std::filesystem::path& named) {
    static DesktopServices* services = nullptr;
    static std::string why;
    static const bool tried = [&named] {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path library =
            named.empty() ? servicesLibraryFor(program.parent_path()) : named;
        // Local: its symbols are reached through the entry alone. Now: a library that misses a
        // symbol fails here, not in the middle of a sync.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* e = dlerror();
            why = e != nullptr ? e : "cannot load " + library.string();
            return true;
        }
        ServicesEntry entry = nullptr;
        void* symbol = dlsym(handle, kServicesEntry);
        std::memcpy(&entry, &symbol, sizeof entry);
        if (entry != nullptr) services = entry();
        if (services == nullptr) why = library.string() + " has no " + kServicesEntry;
        return true;  // stays loaded for the process
    }();
    (void)tried;
    if (services == nullptr) error = why;
    return services;
}

}  // namespace vantor::desktop
