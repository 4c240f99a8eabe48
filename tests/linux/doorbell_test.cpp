// The private door between a second start of the app and the running window, against the real
// kernel: a ring is answered from the owner's wait, what is left at the path after a copy ended,
// and the users at either end.
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "platform/linux/doorbell.hpp"
#include "test_support.hpp"
#include "unprivileged.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using door::Rang;

// Rings `socket` from a thread of its own while this one sleeps on the bell and answers it, as
// the window does; `heard` counts the rings the bell took.
Rang ringWhileAnswering(door::Doorbell& bell, const fs::path& socket, int& heard) {
    std::future<Rang> rang = std::async(std::launch::async, [&] { return door::ring(socket, 5s); });
    while (rang.wait_for(0s) != std::future_status::ready) {
        pollfd p{bell.fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) bell.answer([&] { ++heard; });
    }
    return rang.get();
}

// A socket bound at `path` and closed without removing it: what a copy that crashed leaves.
void leaveStaleSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// In a folder of an ordinary path and in one longer than a socket's address holds.
TEST(Doorbell, ARingIsAnsweredFromTheWaitByASocketOfTheUsersAlone) {
    test::TempDir dir("doorbell");
    for (const fs::path& folder : {dir.path() / "data", dir.path() / std::string(120, 'd')}) {
        SCOPED_TRACE(folder.string());
        fs::create_directories(folder);
        const fs::path socket = folder / "window.sock";
        door::Doorbell bell;
        ASSERT_TRUE(bell.open(socket)) << std::strerror(errno);
        struct stat st {};
        ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        pollfd p{bell.fd(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "no ring yet";

        int heard = 0;
        EXPECT_EQ(ringWhileAnswering(bell, socket, heard), Rang::Answered);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(ringWhileAnswering(bell, socket, heard), Rang::Answered);
        EXPECT_EQ(heard, 2);

        bell.close();
        EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
        EXPECT_EQ(door::ring(socket, 5s), Rang::NobodyThere);
    }
}

// What stands at the path when no bell listens there: nobody answers, a stale socket gives way
// to a new bell, and anything else is never touched.
TEST(Doorbell, WhatALaterCopyFindsAtThePath) {
    struct Case {
        const char* name;
        void (*leave)(const fs::path&);
        bool opens;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"a socket of a copy that crashed", leaveStaleSocket, true},
        {"someone's file", [](const fs::path& p) { test::writeFile(p, "someone's file"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("doorbell-left");
        const fs::path socket = dir.path() / "window.sock";
        c.leave(socket);
        EXPECT_EQ(door::ring(socket, 5s), Rang::NobodyThere);
        door::Doorbell bell;
        EXPECT_EQ(bell.open(socket), c.opens);
        if (c.opens) {
            int heard = 0;
            EXPECT_EQ(ringWhileAnswering(bell, socket, heard), Rang::Answered);
        } else {
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(test::readFile(socket), "someone's file");
        }
    }
}

// A ring from another user is hung up on without being heard; and a program of another user
// that listens at the path and answers everyone is not taken for the bell.
TEST(Doorbell, NeitherEndTakesAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
    test::TempDir dir("doorbell-users");
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path socket = dir.path() / "window.sock";
    {
        door::Doorbell bell;
        ASSERT_TRUE(bell.open(socket));
        fs::permissions(socket, fs::perms::all);
        std::atomic<bool> done = false;
        int heard = 0;
        int answered = 0;
        std::thread window([&] {
            while (!done) {
                pollfd p{bell.fd(), POLLIN, 0};
                if (::poll(&p, 1, 50) > 0) answered += bell.answer([&] { ++heard; });
            }
        });
        test::asUnprivileged({}, [&] { EXPECT_EQ(door::ring(socket, 5s), Rang::Unanswered); });
        done = true;
        window.join();
        EXPECT_EQ(heard, 0);
        EXPECT_EQ(answered, 0);
    }

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t stranger = ::fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(test::kNobody) != 0 ||
            ::setuid(test::kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::chmod(socket.c_str(), 0666) != 0 || ::listen(fd, 4) != 0)
            ::_exit(4);
        (void)!::write(ready[1], "y", 1);
        const int caller = ::accept(fd, nullptr, nullptr);
        (void)::send(caller, "ok\n", 3, MSG_NOSIGNAL);
        ::sleep(1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1) << "the stranger could not listen";
    ::close(ready[0]);
    EXPECT_EQ(door::ring(socket, 5s), Rang::Unanswered);
    int status = 0;
    ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace vantor
