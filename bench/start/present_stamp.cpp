// Preloaded into a program under test (LD_PRELOAD) to stamp its first painted frame: the first
// SDL_RenderPresent is passed on to SDL and then, at its return, the monotonic clock and the
// process's peak memory so far (VmHWM) are appended as one line "NANOSECONDS KILOBYTES" to the
// file VANTOR_BENCH_STAMP names. With VANTOR_BENCH_EXIT=1 the program ends right there. The
// window app and the floor program are stamped by this same code, so both are measured alike.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

struct SDL_Renderer;

namespace {

long peakKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kb;
}

void stamp() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long kb = peakKilobytes();
    const char* file = std::getenv("VANTOR_BENCH_STAMP");
    if (file == nullptr || *file == '\0') return;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[64];
    const int n =
        std::snprintf(text, sizeof text, "%lld %ld\n",
                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, kb);
    if (n > 0) {
        const ssize_t written = ::write(fd, text, static_cast<std::size_t>(n));
        (void)written;
    }
    ::close(fd);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = [] {
        Present found = nullptr;
        void* symbol = dlsym(RTLD_NEXT, "SDL_RenderPresent");
        std::memcpy(&found, &symbol, sizeof found);
        return found;
    }();
    static bool stamped = false;
    if (real != nullptr) real(renderer);
    if (stamped) return;
    stamped = true;
    stamp();
    const char* exit = std::getenv("VANTOR_BENCH_EXIT");
    if (exit != nullptr && std::strcmp(exit, "1") == 0) _exit(0);
}
