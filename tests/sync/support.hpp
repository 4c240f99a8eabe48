// What the sync's checks share: a program run with its input given and its output read, and a
// real WebDAV folder (Debian's Apache, nginx or lighttpd on 127.0.0.1,
// tests/sync/webdav-server.sh) per test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace vantor::test {

struct Ran {
    int status = -1;  // the exit status, or -1 when it did not exit
    std::string out;  // standard output and standard error together
};

// Runs `argv` (no shell), with `input` on its standard input; waits for it to end.
inline Ran runProgram(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& env = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The input is small (a password, a line): it fits the pipe.
    if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    Ran ran;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) ran.out.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// A WebDAV folder served on 127.0.0.1 for the life of this object, with one user, by one of the
// servers tests/sync/webdav-server.sh knows: apache (the default), nginx, lighttpd, or
// lighttpd-nolock.
class WebDavServer {
  public:
    static constexpr const char* kUser = "anna";
    static constexpr const char* kPassword = "app-pass-7Hq2";

    explicit WebDavServer(const std::string& origin = "*", std::string kind = "apache")
        : dir_("webdav"), kind_(std::move(kind)) {
        start(origin);
    }
    ~WebDavServer() { stop(); }
    WebDavServer(const WebDavServer&) = delete;
    WebDavServer& operator=(const WebDavServer&) = delete;

    void start(const std::string& origin = "*") {
        const Ran ran =
            runProgram({"bash", script(), "start", dir_.path().string(), kUser, origin, kind_},
                       std::string(kPassword) + "\n");
        if (ran.status != 0)
            throw std::runtime_error("the WebDAV server did not start: " + ran.out);
        port_ = std::stoi(ran.out);
    }
    void stop() { runProgram({"bash", script(), "stop", dir_.path().string()}, ""); }

    std::string folderUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/dav/"; }
    std::filesystem::path file() const { return dir_.path() / "dav" / "savedata.ini"; }
    std::filesystem::path root() const { return dir_.path(); }
    // Everything the server logged.
    std::string logs() const {
        return readFile(dir_.path() / "logs" / "access.log") +
               readFile(dir_.path() / "logs" / "error.log");
    }
    // Puts `text` in the served folder as the server's savedata.ini, changed long enough ago
    // that its ETag is strong.
    void place(const std::string& text) const {
        writeFile(file(), text);
        ::chmod(file().c_str(), 0644);
        const struct timespec past[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
        ::utimensat(AT_FDCWD, file().c_str(), past, 0);
    }
    // Makes the server's file look changed long ago, so that its ETag is strong.
    void age() const {
        const struct timespec past[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
        ::utimensat(AT_FDCWD, file().c_str(), past, 0);
    }

  private:
    static std::string script() { return VANTOR_TEST_DATA "/../sync/webdav-server.sh"; }
    TempDir dir_;
    std::string kind_;
    int port_ = 0;
};

}  // namespace vantor::test
