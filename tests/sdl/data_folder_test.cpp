// The window's data folder at start: one running copy per folder, and a folder that cannot be
// written (or is no folder) still opens the app.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <future>

#include <map>

#include "files/files.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "test_support.hpp"
#include "unprivileged.hpp"

namespace vantor::sdl {
namespace {

namespace fs = std::filesystem;

// Starts the backend on a data folder that another holder has locked, on one it cannot write to,
// and on a path that is a plain file. The helpers record permission bits and file contents, so a
// test can take a snapshot, run the backend and compare. The fixture gives each test a fresh
// directory and options whose notification callback collects reminders in shown_.
int modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        // The value is the contents plus the mode in decimal, so a file holding "a" with mode 0644
        // gives "a 420". A changed byte, a chmod, or an added or removed file makes two listings
        // differ.
        out[e.path().filename()] = test::readFile(e.path()) + " " + std::to_string(modeOf(e));
    }
    return out;
}

class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-data"); }
    void TearDown() override {
        std::error_code ignored;
        // A folder left at 0555 would keep its owner from deleting what is inside, so write
        // permission comes back before remove_all. The error_code overloads keep a missing path
        // from throwing here.
        fs::permissions(dir_ / "data", fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }
    SdlOptions options(const fs::path& data) {
        SdlOptions o;
        o.dataDir = data;
        // The callback captures the fixture, so a backend made from these options must end before
        // the fixture does.
        o.showNotification = [this](const Reminder& r) {
            shown_.push_back(r);
            return true;
        };
        return o;
    }

    fs::path dir_;
    std::vector<Reminder> shown_;
};

TEST_F(DataFolderTest, ASecondCopySaysSoInOneLineAndTouchesNothing) {
    const fs::path data = dir_ / "data";
    const files::FolderLock first = files::FolderLock::take(data);
    ASSERT_TRUE(first.held());
    test::writeFile(data / "savedata.ini", "[save1]\nTotal=5\n");
    test::writeFile(data / "savedata.ini.tmp-Ab12Cd", "the first copy's save");
    // Taken before the second backend is constructed, so changes made by its constructor count
    // too.
    const auto before = listing(data);
    const auto folderMode = modeOf(data);

    SdlBackend second(options(data));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantor: Vantor Chest Workout is already running with the data folder " +
                  data.string() + "\n");
    EXPECT_EQ(second.window(), nullptr);  // not even a window
    EXPECT_EQ(listing(data), before);
    EXPECT_EQ(modeOf(data), folderMode);
}

// A second start on a folder whose window is open rings that window's front door: the window
// hears it in its wait and comes to the front, and the second start ends quietly, having touched
// nothing. A start with a switch, which the open window would not take, says the app is running.
TEST_F(DataFolderTest, ASecondStartBringsTheOpenWindowToTheFront) {
    const fs::path data = dir_ / "data";
    test::writeFile(data / "savedata.ini", "[save1]\nTotal=5\n");
    SdlBackend first(options(data));
    ASSERT_TRUE(first.start());
    const auto before = listing(data);
    ASSERT_EQ(before.count("window.sock"), 1u);

    for (const bool toFront : {false, true}) {
        SCOPED_TRACE(toFront ? "a plain start" : "a start with a switch");
        SdlOptions o = options(data);
        o.toFrontWhenOpen = toFront;
        SdlBackend second(o);
        testing::internal::CaptureStderr();
        // The second start waits for the window's answer, which the window gives from its wait.
        std::future<bool> started = std::async(std::launch::async, [&] { return second.start(); });
        while (started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            InputEvents inputs;
            SdlBackend::Wake wake;
            ASSERT_TRUE(first.wait(first.framesMade() + 3, false, inputs, wake));
        }
        EXPECT_FALSE(started.get());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(second.broughtOpenWindowToFront(), toFront);
        EXPECT_EQ(first.ringsAnswered(), toFront ? 1 : 0);
        EXPECT_EQ(said, toFront ? ""
                                : "vantor: Vantor Chest Workout is already running with the data "
                                  "folder " +
                                      data.string() + "\n");
        EXPECT_EQ(second.window(), nullptr);
        EXPECT_EQ(listing(data), before);
    }
}

// Another user's folder stands in for a read-only mount: the app starts on what it can read and
// says once that nothing can be saved.
TEST_F(DataFolderTest, AReadOnlyFolderStillOpensTheApp) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", "[save1]\nFirsttime=0\nProgress=213\n");
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    // Root is not bound by permission bits, so 0555 would not stop it from writing.
    test::asUnprivileged({}, [&] {
        SdlBackend backend(options(data));
        ASSERT_TRUE(backend.start());
        App app(backend.platform());
        app.launch();
        ASSERT_TRUE(backend.notifier().waitIdle(std::chrono::seconds(5)));  // shown off the frame
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title, "Vantor Chest Workout");
        EXPECT_EQ(shown_[0].message.rfind("Nothing can be saved", 0), 0u) << shown_[0].message;
    });
    EXPECT_EQ(modeOf(data), 0555);
}

TEST_F(DataFolderTest, ADataFolderPathThatIsAFileIsNeverChanged) {
    const fs::path data = dir_ / "data";
    test::writeFile(data, "someone's file");
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        // The inner scope destroys the backend before the checks, so anything written at shutdown
        // is covered as well.
        SdlBackend backend(options(data));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(backend.start());
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(modeOf(data), 0640);
    EXPECT_EQ(test::readFile(data), "someone's file");
}

}  // namespace
}  // namespace vantor::sdl
