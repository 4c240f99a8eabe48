// Permissions do not stop root, and the tests run as root: a test of what a permission refuses
// runs its body in a forked child that has become the unprivileged user "nobody".
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>

namespace vantor::test {

inline constexpr uid_t kNobody = 65534;

// Runs `body` as a user whom permissions bind: inline when this process is not root; as root in
// a forked child that has become "nobody", after handing `owned` (folders and files, with what
// they hold) to that user. The child's failures are printed by the child and reported here.
inline void asUnprivileged(std::initializer_list<std::filesystem::path> owned,
                           const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    for (const auto& path : owned) {
        if (::lchown(path.c_str(), kNobody, kNobody) != 0) FAIL() << "cannot hand over " << path;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            (void)::lchown(entry.path().c_str(), kNobody, kNobody);
        }
    }
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(3);
        }
        body();
        std::cout.flush();
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), 3) << "the child could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

}  // namespace vantor::test
