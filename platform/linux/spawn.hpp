// Starting another program, never through a shell: each argument reaches it exactly as given.
// Its standard input and output are /dev/null, its standard error this program's; it gets this
// program's environment, with the default handling of every signal and none blocked.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::proc {

// The folder of the running program (/proc/self/exe), empty when it cannot be told.
std::filesystem::path ownFolder();

struct Ran {
    bool started = false;
    int status = -1;  // the exit status, or -1 when it did not exit normally
    int error = 0;    // errno when it could not be started
};

// Runs `program` with `args` and waits for it to end.
Ran runAndWait(const std::filesystem::path& program, const std::vector<std::string>& args);

// Starts `program` with `args` in a session of its own (setsid), so that it outlives this one
// and no terminal signal of ours reaches it; not waited for (whoever calls this reaps its
// children, or ignores SIGCHLD). False, with errno set, when it could not be started.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Replaces this program with `program` and `args` (execv): returns only when that failed, with
// errno set.
void replaceWith(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace vantor::proc
