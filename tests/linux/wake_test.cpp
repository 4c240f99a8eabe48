// The door to the kernel's wake sources and to starting programs, against the real kernel:
// folder watches, the real-time deadline, the wait, and arguments passed without a shell.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/linux/spawn.hpp"
#include "platform/linux/wake.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

bool has(const std::vector<int>& fds, int fd) {
    return std::find(fds.begin(), fds.end(), fd) != fds.end();
}

// A file replaced in a watched folder wakes the wait with its name; the folder removed says so.
TEST(Wake, AWatchedFolderNamesWhatChangedAndSaysWhenItIsGone) {
    test::TempDir dir("wake");
    const fs::path folder = dir.path() / "data";
    fs::create_directory(folder);
    wake::Watches watches;
    ASSERT_TRUE(watches.ok());
    const int watch = watches.add(folder, IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF);
    ASSERT_GE(watch, 0);
    EXPECT_LT(watches.add(dir.path() / "missing", IN_CLOSE_WRITE), 0);
    wake::WaitSet set;
    set.add(watches.fd());
    EXPECT_TRUE(set.wait(0).empty()) << "nothing yet";

    test::writeFile(folder / "reminders.jsonl.tmp-abcdef", "x");
    fs::rename(folder / "reminders.jsonl.tmp-abcdef", folder / "reminders.jsonl");
    ASSERT_TRUE(has(set.wait(5000), watches.fd()));
    std::vector<std::string> names;
    for (const auto& e : watches.take()) {
        EXPECT_EQ(e.watch, watch);
        if ((e.mask & IN_MOVED_TO) != 0) names.push_back(e.name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"reminders.jsonl"});

    fs::remove_all(folder);
    ASSERT_TRUE(has(set.wait(5000), watches.fd()));
    bool gone = false;
    for (const auto& e : watches.take()) gone = gone || (e.mask & IN_DELETE_SELF) != 0;
    EXPECT_TRUE(gone);
}

// The deadline wakes the wait when its moment comes, not before; unset, it does not wake.
TEST(Wake, TheDeadlineWakesAtItsMomentAndOnlyThen) {
    wake::Deadline deadline;
    ASSERT_TRUE(deadline.ok());
    wake::WaitSet set;
    set.add(deadline.fd());
    ASSERT_TRUE(deadline.set(std::nullopt));
    EXPECT_TRUE(set.wait(50).empty());
    EXPECT_EQ(deadline.take(), wake::Deadline::Fired::Nothing);

    ASSERT_TRUE(deadline.set(test::systemSecondsNow() + 3600));
    EXPECT_TRUE(set.wait(50).empty());
    ASSERT_TRUE(deadline.set(test::systemSecondsNow() - 1));  // already past: at once
    ASSERT_TRUE(has(set.wait(5000), deadline.fd()));
    EXPECT_EQ(deadline.take(), wake::Deadline::Fired::Due);
    EXPECT_EQ(deadline.take(), wake::Deadline::Fired::Nothing);
}

TEST(Wake, TheWaitNamesOnlyTheReadyDescriptors) {
    int a[2];
    int b[2];
    ASSERT_EQ(::pipe(a), 0);
    ASSERT_EQ(::pipe(b), 0);
    wake::WaitSet set;
    set.add(a[0]);
    set.add(b[0]);
    set.add(-1);
    ASSERT_EQ(::write(b[1], "x", 1), 1);
    EXPECT_EQ(set.wait(5000), std::vector<int>{b[0]});
    set.remove(b[0]);
    EXPECT_TRUE(set.wait(0).empty());
    for (const int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
}

// Every argument reaches the program as it was given (no shell ever reads it); the program
// runs with nothing on its standard input; one started detached has a session of its own.
TEST(Spawn, ArgumentsArriveAsGivenAndADetachedProgramHasItsOwnSession) {
    test::TempDir dir("spawn");
    const fs::path out = dir.path() / "out";
    const std::vector<std::string> odd = {"two words", "$(touch gotcha)", "'quoted'", "a;b", ""};
    std::vector<std::string> args = {"-c", "printf '%s\\n' \"$@\" > \"$0\"", out.string()};
    args.insert(args.end(), odd.begin(), odd.end());
    const proc::Ran ran = proc::runAndWait("/bin/sh", args);
    ASSERT_TRUE(ran.started);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(test::readFile(out), "two words\n$(touch gotcha)\n'quoted'\na;b\n\n");
    EXPECT_FALSE(fs::exists("gotcha"));

    EXPECT_EQ(proc::runAndWait("/bin/sh", {"-c", "exit 3"}).status, 3);
    const proc::Ran missing = proc::runAndWait(dir.path() / "no-such-program", {});
    EXPECT_FALSE(missing.started && missing.status == 0);

    const fs::path session = dir.path() / "session";
    ASSERT_TRUE(proc::startDetached(
        "/bin/sh", {"-c",
                    "{ ps -o sid= -p $$; echo $$; readlink /proc/self/fd/0; } > \"$0.tmp\" "
                    "&& mv \"$0.tmp\" \"$0\"",
                    session.string()}));
    for (int i = 0; i < 200 && !fs::exists(session); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::istringstream lines(test::readFile(session));
    std::string sid;
    std::string pid;
    std::string input;
    lines >> sid >> pid >> input;
    EXPECT_EQ(sid, pid) << "a session of its own";
    EXPECT_EQ(input, "/dev/null");
    EXPECT_EQ(proc::ownFolder(), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace vantor
