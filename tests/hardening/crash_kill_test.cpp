// The save file survives the app being killed at any moment. A forked child stores numbered
// states through the save store in a loop; the parent kills it with SIGKILL after a random
// delay, again and again, and after every kill the file must hold exactly one whole state: one
// that the child had finished storing, or the one it was storing when it died. Then the same
// with the whole app on a random walk in the child: every kill leaves a file that keeps the
// invariants of the app's own writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <random>

#include "files/files.hpp"
#include "hardening_support.hpp"
#include "save/ini_store.hpp"
#include "test_support.hpp"
#include "walk.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Written by the child around each store, read by the parent once the child is dead. Lives in
// memory shared across the fork.
struct ChildProgress {
    std::atomic<long> attempted{0};  // the state whose store has begun
    std::atomic<long> stored{0};     // the last state whose close returned
    std::atomic<bool> ready{false};  // the child has read the file and starts storing
};

// A state is spread over a file of a few kilobytes, so a torn write would show.
constexpr int kLogKeys = 40;

std::string label(long n) {
    return "state " + std::to_string(n);
}

void storeState(IniStore& store, long n) {
    store.open(save::kFileName);
    store.writeReal(save::kSave1, save::kTotal, static_cast<double>(n));
    store.writeString(save::kSave1, "Label", label(n));
    for (int k = 0; k < kLogKeys; ++k) {
        store.writeString(save::kDate, save::logKey(k), label(n) + "/" + std::to_string(k));
        store.writeReal(save::kDailytotal, save::logKey(k), static_cast<double>(n) * 100 + k);
    }
    store.close();
}

[[noreturn]] void storeForever(const fs::path& folder, ChildProgress* progress) {
    // As the app starts: the folder's lock, whose holder clears the temporary of a close killed
    // earlier.
    const files::FolderLock lock = files::FolderLock::take(folder);
    IniStore store(folder);
    store.open(save::kFileName);
    long n = static_cast<long>(store.readReal(save::kSave1, save::kTotal, 0));
    store.close();
    progress->ready.store(true);
    for (;;) {
        ++n;
        progress->attempted.store(n);
        storeState(store, n);
        progress->stored.store(n);
    }
}

// The state number the file holds when every value agrees on one; -1 and `why` otherwise.
long stateIn(const std::string& text, std::string& why) {
    const test::SaveText file = test::parseSaveText(text);
    if (!file.ok()) {
        why = file.error;
        return -1;
    }
    const test::SaveValue* total = file.find(save::kSave1, save::kTotal);
    if (total == nullptr || total->quoted) {
        why = "no Total";
        return -1;
    }
    const long n = static_cast<long>(total->real);
    const test::SaveValue* name = file.find(save::kSave1, "Label");
    bool agree = name != nullptr && name->text == label(n);
    for (int k = 0; k < kLogKeys && agree; ++k) {
        const test::SaveValue* date = file.find(save::kDate, save::logKey(k));
        const test::SaveValue* count = file.find(save::kDailytotal, save::logKey(k));
        agree = date != nullptr && date->text == label(n) + "/" + std::to_string(k) &&
                count != nullptr && count->real == static_cast<double>(n) * 100 + k;
    }
    if (!agree) why = "values of more than one state";
    return agree ? n : -1;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CrashKill, EveryKillLeavesExactlyOneStoredState) {
    const std::uint64_t seed = test::seedFrom("VANTOR_CRASH_SEED", 4242);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long> delayNs(0, 3'000'000);
    constexpr int kKills = 300;

    const fs::path folder = test::freshDir("crash") / "data";
    void* shared = ::mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) ChildProgress;

    long verified = 0;  // the state found after the last kill; 0 before the first store
    int advanced = 0;   // kills after which the file held a newer state
    int torn = 0;       // kills that left a close's temporary behind
    for (int kill = 0; kill < kKills; ++kill) {
        progress->attempted.store(verified);
        progress->stored.store(verified);
        progress->ready.store(false);
        const long delay = delayNs(rng);
        // Most delays count from the moment the child starts storing, so that they land among
        // its closes however long a fork takes; the others count from the fork, so that some
        // kills land while the child opens the store.
        const bool fromReady = kill % 8 != 0;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) storeForever(folder, progress);
        for (int waited = 0; fromReady && !progress->ready.load() && waited < 1'200'000; ++waited)
            ::usleep(50);
        const timespec pause{0, delay};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string where = "kill " + std::to_string(kill) + " after " +
                                  std::to_string(delay) + " ns (seed " + std::to_string(seed) + ")";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << where << ": the child ended by itself, status " << status;

        const long stored = progress->stored.load();
        const long attempted = progress->attempted.load();
        const fs::path file = folder / std::string(save::kFileName);
        std::vector<std::string> names;
        if (fs::exists(folder)) names = entries(folder);
        const long temporaries = std::count_if(names.begin(), names.end(), [](const auto& n) {
            return n.rfind(std::string(save::kFileName) + ".tmp", 0) == 0;
        });
        EXPECT_LE(temporaries, 1) << where;
        torn += temporaries > 0;
        if (!fs::exists(file)) {
            ASSERT_EQ(stored, 0) << where << ": the file is gone after a finished store";
            continue;
        }
        std::string why;
        const long n = stateIn(test::readFile(file), why);
        ASSERT_GE(n, 0) << where << ": " << why;
        ASSERT_TRUE(n >= stored && n <= attempted)
            << where << ": holds state " << n << ", the child had stored " << stored
            << " and begun " << attempted;
        IniStore reader(folder);
        reader.open(save::kFileName);
        EXPECT_EQ(reader.readReal(save::kSave1, save::kTotal, -1), n) << where;
        reader.close();
        advanced += n > verified;
        verified = n;
    }
    std::cout << "[ crash    ] " << kKills << " kills: " << advanced << " found a newer state, "
              << torn << " left a temporary, last state " << verified << std::endl;
    // The kills must land both between and inside closes for the test to mean anything.
    EXPECT_GT(advanced, kKills / 10);
    EXPECT_GT(torn, 0);
    { const files::FolderLock cleaner = files::FolderLock::take(folder); }
    EXPECT_EQ(entries(folder), std::vector<std::string>{std::string(save::kFileName)});
    fs::remove_all(folder.parent_path());
    ::munmap(shared, sizeof(ChildProgress));
}

TEST(CrashKill, KilledAppLeavesAFileThatKeepsTheInvariants) {
    const std::uint64_t seed = test::seedFrom("VANTOR_CRASH_APP_SEED", 777);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long> delayNs(0, 50'000'000);
    constexpr int kKills = 80;
    const fs::path folder = test::freshDir("crash-app");
    void* shared = ::mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) ChildProgress;
    {
        // A head start, so that short walks find the flows past the fitness test: one whole
        // training day, stored by the app.
        test::SimFixture f("crash-app", test::defaultClock(), folder);
        f.sim.script(
            "frames 20\npress 320 637\nframes 2\nanswer 12\nframes 2\npress 320 750\n"
            "frames 16\npress 320 850\nframes 16\npress 320 850\nframes 16\npress 320 850\n"
            "frames 16\npress 320 850\nframes 16\npress 320 850\nframes 16\npress 320 750\n"
            "frames 16");
    }
    const auto totalIn = [](const std::string& text) {
        const test::SaveText parsed = test::parseSaveText(text);
        const test::SaveValue* v = parsed.find(save::kSave1, save::kTotal);
        return v != nullptr ? v->real : 0.0;
    };
    const fs::path file = folder / std::string(save::kFileName);
    const double start = totalIn(test::readFile(file));
    ASSERT_GT(start, 0);

    int changed = 0;  // kills after which the file held another total than the one before
    double last = start;
    for (int kill = 0; kill < kKills; ++kill) {
        const long delay = delayNs(rng);
        const std::uint64_t walkSeed = seed * 1000 + static_cast<std::uint64_t>(kill);
        progress->ready.store(false);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child walks on from the file the last one left; it stops only on a failure.
            test::Walk walk(walkSeed, "2026-03-05T07:30:00", folder);
            progress->ready.store(true);
            std::cerr << walk.run(1L << 40).failure << std::endl;
            ::_exit(1);
        }
        // The delay counts from the launch, however long the fork and the launch take.
        for (int waited = 0; !progress->ready.load() && waited < 1'200'000; ++waited) ::usleep(50);
        const timespec pause{delay / 1'000'000'000, delay % 1'000'000'000};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string where = "kill " + std::to_string(kill) + " after " +
                                  std::to_string(delay) + " ns, walk seed " +
                                  std::to_string(walkSeed) + " (seed " + std::to_string(seed) + ")";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << where << ": the walk failed (its failure is printed above)";

        if (!fs::exists(file)) continue;  // after a reset
        const std::string text = test::readFile(file);
        test::SaveInvariants invariants;
        const std::string broken = invariants.check(text, false);
        ASSERT_TRUE(broken.empty()) << where << ": " << broken << "\n" << text;
        changed += totalIn(text) != last;
        last = totalIn(text);
    }
    std::cout << "[ crash    ] " << kKills << " kills of the app: " << changed
              << " found another total" << std::endl;
    EXPECT_GT(changed, 0);
    fs::remove_all(folder);
    ::munmap(shared, sizeof(ChildProgress));
}

}  // namespace
}  // namespace vantor
