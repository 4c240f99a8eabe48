/*
 * Starts other programs in three ways: run and wait, start in a session of its own, or replace the
 * running process. The first two share one posix_spawn() helper that sets up the child's streams
 * and signals. The third calls execv() directly, so the new program keeps this process's streams
 * and signal mask. All three build their argument vector with the same struct.
 */
#include "platform/linux/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace vantor::proc {

std::filesystem::path ownFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

namespace {

// `program`'s name, then `args`: the argument vector of a new program.
struct Arguments {
    Arguments(const std::filesystem::path& program, const std::vector<std::string>& args)
        : texts{program.filename().string()} {
        texts.insert(texts.end(), args.begin(), args.end());
        // The pointers lead into the strings of `texts`, so they are taken once that vector is
        // complete; growing it or copying the struct afterwards would leave them pointing at the
        // wrong memory.
        for (std::string& a : texts) pointers.push_back(a.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// Spawns it; the child's id, or -1 with errno set.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            bool detached) {
    Arguments argv(program, args);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and the default set stored above take effect through these flags; without them the
    // child would inherit this process's blocked and ignored signals.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detached) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    // posix_spawn() returns its error number instead of setting errno. It is copied to errno after
    // the cleanup calls, for the callers to read.
    const int failed =
        ::posix_spawn(&pid, program.c_str(), &files, &attributes, argv.pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        errno = failed;
        return -1;
    }
    return pid;
}

}  // namespace

Ran runAndWait(const std::filesystem::path& program, const std::vector<std::string>& args) {
    Ran ran;
    const pid_t pid = spawn(program, args, false);
    if (pid < 0) {
        ran.error = errno;
        return ran;
    }
    ran.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            ran.error = errno;
            return ran;
        }
    }
    // An exit code of 3 gives status 3. A child killed by a signal leaves status at -1 with
    // `started` true and `error` 0, which tells it apart from a failed start.
    if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    return ran;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    return spawn(program, args, true) >= 0;
}

void replaceWith(const std::filesystem::path& program, const std::vector<std::string>& args) {
    Arguments argv(program, args);
    ::execv(program.c_str(), argv.pointers.data());
}

}  // namespace vantor::proc
