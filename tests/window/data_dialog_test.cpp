// "Your data" in the window app, under a real X server (ctest window.data_dialog_*): opened by
// F2 and driven by the keyboard alone, with the desktop's file dialog a stand-in portal on a
// private session bus (fake_file_portal.py), or typed into the path field where no bus is:
// a backup saved, a backup restored after its preview, the reset's copy listed and restored,
// the sync set up against the loopback WebDAV server (tests/sync/webdav-server.sh).
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/local_clock.hpp"
#include "desktop/window.hpp"
#include "platform/sdl/sdl_data_dialog.hpp"
#include "platform/sdl/sdl_progress.hpp"
#include "save/kept_copies.hpp"
#include "sync/support.hpp"
#include "test_support.hpp"

namespace vantor::desktop {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kind = sdl::OverlayPart::Kind;

// A save file with `days` training days of 20 push-ups.
std::string saveWith(int days, int progress = 121) {
    std::string text = "[save1]\nFirsttime=0\nProgress=" + std::to_string(progress) +
                       "\nTotal=" + std::to_string(days * 20) + "\nDay=" + std::to_string(days) +
                       "\n[Date]\n";
    for (int d = 0; d < days; ++d)
        text += std::to_string(d) + "=\"" + std::to_string(d + 1) + "/3/2026\"\n";
    text += "[Dailytotal]\n";
    for (int d = 0; d < days; ++d) text += std::to_string(d) + "=20\n";
    return text;
}

// A stand-in service on the session bus (a script of tests/), for the life of this object: run
// as `python3 SCRIPT LOG INPUT`, it writes down each call in LOG and says "ready" once it holds
// its name. Its standard output stays open until it ends: a Python with PYTHONUNBUFFERED writes
// "ready" and its newline apart, and a pipe closed between the two ends the stand-in.
class StandIn {
  public:
    StandIn(const std::string& script, const fs::path& log, const fs::path& input) : log_(log) {
        test::writeFile(log_, "");
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            const std::string path = VANTOR_TEST_DATA "/../" + script;
            ::execl("/usr/bin/python3", "python3", path.c_str(), log_.c_str(), input.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        said_ = out[0];
        // Its first line, however many reads it comes in; none when it ends first.
        std::string line;
        char c = 0;
        while (line.size() < 64) {
            const ssize_t n = ::read(said_, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            line += c;
        }
        ready_ = line == "ready";
    }
    ~StandIn() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (said_ >= 0) ::close(said_);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    bool ready() const { return ready_; }
    std::string log() const { return test::readFile(log_); }
    void signal(int number) const { ::kill(pid_, number); }

  private:
    fs::path log_;
    pid_t pid_ = -1;
    int said_ = -1;  // the read end of its standard output
    bool ready_ = false;
};

// The stand-in portal (window/fake_file_portal.py): it answers each file asked for with the
// next of `answers` and writes down each request.
fs::path portalAnswers(const fs::path& dir, const std::vector<std::string>& answers) {
    std::string lines;
    for (const std::string& a : answers) lines += a + "\n";
    test::writeFile(dir / "answers", lines);
    return dir / "answers";
}
struct StandInPortal : StandIn {
    StandInPortal(const fs::path& dir, const std::vector<std::string>& answers)
        : StandIn("window/fake_file_portal.py", dir / "portal.log", portalAnswers(dir, answers)) {}
};

// The stand-in keyring (sync/silent_keyring.py): it holds every call it gets until release(),
// then answers them and every later one as a keyring holding `password`.
fs::path keyringPassword(const fs::path& dir, const std::string& password) {
    test::writeFile(dir / "keyring-password", password + "\n");
    return dir / "keyring-password";
}
struct StandInKeyring : StandIn {
    StandInKeyring(const fs::path& dir, const std::string& password)
        : StandIn("sync/silent_keyring.py", dir / "keyring.log", keyringPassword(dir, password)) {}
    void release() const { signal(SIGUSR1); }
};

// The window app run frame by frame, keys sent to its window as SDL's events.
class DataWindow {
  public:
    explicit DataWindow(const fs::path& data) : window_(options(data), VANTOR_DESKTOP_LIBRARY) {
        started_ = window_.start();
    }
    static sdl::SdlOptions options(const fs::path& data) {
        sdl::SdlOptions o;
        o.dataDir = data;
        return o;
    }
    bool started() const { return started_; }
    Window& window() { return window_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            window_.backend().pollInputs(inputs_);
            window_.fileChooser().poll();
            window_.tickSyncs();
            window_.backend().beginFrame();
            window_.backend().endFrame(window_.app().frame(inputs_));
            inputs_.clear();
        }
    }
    void key(SDL_Keycode code, std::uint16_t mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window_.backend().window());
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        frames(1);
    }
    // Text as SDL's text input hands it over: a few bytes an event.
    void type(const std::string& text) {
        for (std::size_t at = 0; at < text.size(); at += 8) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = SDL_GetWindowID(window_.backend().window());
            std::snprintf(e.text.text, sizeof e.text.text, "%s", text.substr(at, 8).c_str());
            SDL_PushEvent(&e);
            frames(1);
        }
    }
    // What the focused field holds replaced by `text`, then Enter.
    void enterInField(const std::string& text) {
        for (int i = 0; i < 300; ++i) key(SDLK_BACKSPACE);
        type(text);
        key(SDLK_RETURN);
    }
    std::string texts() {
        std::string out;
        for (const std::string& t : names(Kind::Text)) out += t + " | ";
        return out;
    }
    sdl::DataDialogOverlay* dialog() {
        return dynamic_cast<sdl::DataDialogOverlay*>(window_.backend().overlays().front());
    }
    // The dialog's parts of `kind`, by name.
    std::vector<std::string> names(Kind kind) {
        std::vector<std::string> out;
        if (sdl::DataDialogOverlay* d = dialog())
            for (const sdl::OverlayPart& p : d->parts())
                if (p.kind == kind) out.push_back(p.name);
        return out;
    }
    bool says(const std::string& words) {
        for (const std::string& t : names(Kind::Text))
            if (t.find(words) != std::string::npos) return true;
        return false;
    }
    // Tab until the part with key `key` has the focus; false when it is not there.
    bool focus(const std::string& key) {
        for (int i = 0; i < 40; ++i) {
            sdl::DataDialogOverlay* d = dialog();
            if (d == nullptr) return false;
            if (d->focused() == key) return true;
            this->key(SDLK_TAB);
        }
        return false;
    }
    bool press(const std::string& key) {
        if (!focus(key)) return false;
        this->key(SDLK_RETURN);
        return true;
    }
    // In the sync's view: the server's folder, its user and password typed into the fields.
    bool typeSyncSettings(const test::WebDavServer& server) {
        if (!focus("Folder address")) return false;
        type(server.folderUrl());
        key(SDLK_TAB);
        type(test::WebDavServer::kUser);
        key(SDLK_TAB);
        type(test::WebDavServer::kPassword);
        return true;
    }
    // Runs frames until `done` holds (up to 20 s).
    bool waitFor(const std::function<bool()>& done) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            frames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A finger press in screen units, then the frames that arm the screen it opens.
    void press(double x, double y) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.windowID = SDL_GetWindowID(window_.backend().window());
        e.tfinger.x = static_cast<float>(x / 640);
        e.tfinger.y = static_cast<float>(y / 1136);
        SDL_PushEvent(&e);
        frames(20);
    }
    // Past the advert the launch shows, on the main menu.
    void closeAdvert() {
        frames(20);
        waitFor([&] { return window_.backend().overlays().isOpen(); });
        key(SDLK_ESCAPE);
        frames(5);
    }

  private:
    Window window_;
    bool started_ = false;
    InputEvents inputs_;
};

// Reset Everything keeps the file aside; F2 opens the dialog, and everything in it is done by
// keyboard, each file through the desktop's file dialog: the reset's copy restored after its
// preview, a backup saved, a backup merged in after its preview.
TEST(DataDialog, ByKeyboardThroughTheDesktopsFileDialog) {
    test::TempDir dir("data-dialog");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", saveWith(3));
    test::writeFile(dir.path() / "phone.ini", saveWith(5, 131));
    StandInPortal portal(
        dir.path(), {(dir.path() / "backup.ini").string(), (dir.path() / "phone.ini").string()});
    ASSERT_TRUE(portal.ready());
    DataWindow w(data);
    ASSERT_TRUE(w.started());
    w.closeAdvert();
    w.press(320, 850);  // Settings
    w.press(320, 750);  // Reset Everything
    w.press(320, 750);  // confirmed: the app starts again
    ASSERT_FALSE(fs::exists(data / "savedata.ini"));
    std::vector<save::KeptCopy> kept = save::listKeptCopies(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, save::KeptKind::BeforeReset);

    w.key(SDLK_F2);
    ASSERT_NE(w.dialog(), nullptr);
    EXPECT_EQ(w.names(Kind::Heading), std::vector<std::string>{"Your data"});
    EXPECT_TRUE(w.says("Nothing is saved yet: your history starts with your first training."));
    const std::vector<std::string> buttons = w.names(Kind::Button);
    for (const char* b :
         {"Save a backup", "Export history (CSV)", "Restore from a backup", "Copies kept aside",
          "Sync with a WebDAV folder", "Add to calendar: no reminder yet", "Close"})
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), b), buttons.end()) << b;
    EXPECT_EQ(w.names(Kind::Switch), (std::vector<std::string>{"Rest sounds", "Reminders"}));

    // The reset's copy, listed and restored after its preview; it stays.
    ASSERT_TRUE(w.press("Copies kept aside"));
    EXPECT_EQ(w.names(Kind::Heading), std::vector<std::string>{"Copies kept aside"});
    EXPECT_TRUE(w.says("Kept before a reset on ")) << w.texts();
    EXPECT_TRUE(w.says(": 3 training days, ")) << w.texts();
    EXPECT_EQ(w.dialog()->focused(), "restore-0");
    w.key(SDLK_RETURN);
    EXPECT_TRUE(
        w.says("Replace: your history becomes this copy's, 3 training days, 60 push-ups "
               "in all."));
    EXPECT_EQ(w.dialog()->focused(), "Replace");
    w.key(SDLK_RETURN);
    EXPECT_TRUE(w.says("Restored."));
    EXPECT_EQ(test::readFile(data / "savedata.ini"), saveWith(3));
    EXPECT_EQ(save::listKeptCopies(data).size(), 1u) << "the copy restored stays";
    EXPECT_TRUE(w.says("Your history: 3 training days, 60 push-ups in all."));

    // A backup, saved where the file dialog says.
    ASSERT_TRUE(w.press("Save a backup"));
    ASSERT_TRUE(w.waitFor([&] { return w.says("The backup was saved as"); }));
    EXPECT_EQ(test::readFile(dir.path() / "backup.ini"), saveWith(3));

    // A backup restored, merged after its preview.
    ASSERT_TRUE(w.press("Restore from a backup"));
    ASSERT_TRUE(w.waitFor([&] { return w.says("Merge: "); }));
    EXPECT_TRUE(
        w.says("Replace: your history becomes the backup's, 5 training days, 100 push-ups "
               "in all."));
    EXPECT_TRUE(w.says("Merge: your history and the backup's together, 5 training days, "));
    EXPECT_EQ(w.dialog()->focused(), "Merge");
    w.key(SDLK_RETURN);
    EXPECT_TRUE(w.says("Merged."));
    kept = save::listKeptCopies(data);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].kind, save::KeptKind::BeforeMerge);
    EXPECT_EQ(test::readFile(data / kept[0].name), saveWith(3));

    // The file dialogs asked for, with the name proposed for the backup.
    const std::string asked = portal.log();
    EXPECT_EQ(asked.rfind("SaveFile\tSave a backup\tvantor-chest-workout-", 0), 0u) << asked;
    EXPECT_NE(asked.find(".ini\nOpenFile\tRestore from a backup\t\n"), std::string::npos) << asked;
    w.key(SDLK_ESCAPE);
    EXPECT_EQ(w.dialog(), nullptr);
}

// Without a desktop portal the path is typed; Escape leaves the field's view unchanged.
// "Your progress" in the dialog closes it and opens the progress view in its place.
TEST(DataDialog, YourProgressOpensTheProgressViewInItsPlace) {
    test::TempDir dir("data-progress");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", saveWith(3));
    DataWindow w(data);
    ASSERT_TRUE(w.started());
    w.closeAdvert();
    w.key(SDLK_F2);
    ASSERT_NE(w.dialog(), nullptr);
    ASSERT_TRUE(w.press("Your progress"));
    EXPECT_EQ(w.dialog(), nullptr);
    sdl::OverlayQueue& overlays = w.window().backend().overlays();
    EXPECT_NE(dynamic_cast<sdl::ProgressOverlay*>(overlays.front()), nullptr);
    EXPECT_EQ(overlays.size(), 1u);
}

TEST(DataDialogPathField, ThePathIsTypedWhereThereIsNoFileDialog) {
    test::TempDir dir("data-dialog-path");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", saveWith(2));
    DataWindow w(data);
    ASSERT_TRUE(w.started());
    w.closeAdvert();
    w.key(SDLK_F2);
    ASSERT_TRUE(w.press("Export history (CSV)"));
    ASSERT_TRUE(w.waitFor([&] { return !w.names(Kind::Field).empty(); }));
    EXPECT_EQ(w.names(Kind::Field), std::vector<std::string>{"File"});
    EXPECT_EQ(w.dialog()->focused(), "File");
    // The proposed path is replaced by what is typed, and a Backspace takes it away whole.
    w.type((dir.path() / "log.csv").string());
    w.key(SDLK_RETURN);
    EXPECT_TRUE(w.says("The history was saved as")) << w.texts();
    EXPECT_EQ(test::readFile(dir.path() / "log.csv").substr(0, 18), "day,date,push_ups\r");
    ASSERT_TRUE(w.press("Save a backup"));
    ASSERT_TRUE(w.waitFor([&] { return !w.names(Kind::Field).empty(); }));
    w.key(SDLK_BACKSPACE);
    w.type((dir.path() / "backup.ini").string());
    w.key(SDLK_RETURN);
    EXPECT_TRUE(w.says("saved")) << w.texts();
    EXPECT_TRUE(fs::exists(dir.path() / "backup.ini")) << w.texts();
}

// Add to calendar asks for a file only when a reminder is pending; with none it says why.
TEST(DataDialogPathField, AddToCalendarWritesTheNextReminder) {
    test::TempDir dir("data-dialog-calendar");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", saveWith(2));
    DataWindow w(data);
    ASSERT_TRUE(w.started());
    w.closeAdvert();
    w.key(SDLK_F2);
    ASSERT_TRUE(w.press("Add to calendar: no reminder yet"));
    EXPECT_TRUE(
        w.says("No reminder is pending: each training day you finish sets one for two "
               "days later."))
        << w.texts();
    EXPECT_TRUE(w.names(Kind::Field).empty()) << "no file is asked for";
    w.key(SDLK_ESCAPE);

    const std::string fire = std::to_string(localNow() + 2);
    test::writeFile(data / "reminders.jsonl",
                    "{\"id\":\"r0123456789abcdef\",\"fireTime\":" + fire +
                        ",\"title\":\"Time to Workout!\",\"message\":\"Up and at it.\","
                        "\"data\":\"daily_reward\"}\n");
    w.key(SDLK_F2);
    ASSERT_TRUE(w.press("Add to calendar"));
    ASSERT_TRUE(w.waitFor([&] { return !w.names(Kind::Field).empty(); }));
    w.enterInField((dir.path() / "next.ics").string());
    EXPECT_TRUE(w.says("The next reminder was saved as")) << w.texts();
    const std::string ics = test::readFile(dir.path() / "next.ics");
    EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << ics;
    EXPECT_NE(ics.find("UID:reminder-r0123456789abcdef@vantor-chest-workout"), std::string::npos)
        << ics;
}

// Sync now with the fields filled sets syncing up, and the window's syncs put the history in the
// folder; the dialog says the last sync's outcome.
TEST(DataDialogSync, SetUpAgainstAWebDavFolder) {
    test::TempDir dir("data-dialog-sync");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", saveWith(4));
    test::WebDavServer server;
    DataWindow w(data);
    ASSERT_TRUE(w.started());
    w.closeAdvert();
    w.key(SDLK_F2);
    ASSERT_TRUE(w.press("Sync with a WebDAV folder"));
    EXPECT_TRUE(w.says("Not syncing."));
    ASSERT_TRUE(w.typeSyncSettings(server));
    w.key(SDLK_RETURN);  // Enter in a field: Sync now
    ASSERT_TRUE(w.waitFor([&] { return w.says("Syncing with " + server.folderUrl()); }))
        << w.texts();
    ASSERT_TRUE(w.waitFor([&] { return w.says("Last sync "); })) << w.texts();
    EXPECT_FALSE(w.says("Syncing now")) << "the sync has ended: " << w.texts();
    EXPECT_TRUE(w.window().syncing());
    EXPECT_NE(test::readFile(server.file()).find("Day=4"), std::string::npos);
    for (const sdl::OverlayPart& p : w.dialog()->parts())
        if (p.secret) {
            EXPECT_EQ(p.value, "") << "the password is not kept in the dialog";
        }

    ASSERT_TRUE(w.press("Stop syncing"));
    EXPECT_FALSE(w.window().syncing());
    ASSERT_TRUE(w.waitFor([&] { return w.says("Syncing stopped"); })) << w.texts();
    EXPECT_FALSE(fs::exists(data / "sync.ini"));
}

// The set-up and the stop ask the keyring off the window's thread: while the keyring holds the
// password's store, the press that asked for it has been handled and so is the next one; once
// the keyring answers, the password is in it (a store that had given up would have put it in
// the file) and the sync runs; Stop syncing has it forgotten there.
TEST(DataDialogKeyring, SetUpAndStopWhileTheKeyringTakesItsTime) {
    test::TempDir dir("data-dialog-keyring");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    test::writeFile(data / "savedata.ini", saveWith(4));
    test::WebDavServer server;
    StandInKeyring keyring(dir.path(), test::WebDavServer::kPassword);
    ASSERT_TRUE(keyring.ready());
    DataWindow w(data);
    ASSERT_TRUE(w.started());
    w.closeAdvert();
    w.key(SDLK_F2);
    ASSERT_TRUE(w.press("Sync with a WebDAV folder"));
    ASSERT_TRUE(w.typeSyncSettings(server));
    w.key(SDLK_RETURN);  // Sync now
    EXPECT_TRUE(w.says("Keeping the app password")) << w.texts();
    ASSERT_TRUE(w.waitFor([&] { return keyring.log().find("call ") != std::string::npos; }));
    ASSERT_TRUE(w.press("Sync now"));
    EXPECT_TRUE(w.says("The keyring has not answered yet")) << w.texts();
    ASSERT_EQ(keyring.log().find("answering"), std::string::npos);

    keyring.release();
    ASSERT_TRUE(w.waitFor([&] { return w.says("the app password is in the keyring."); }))
        << w.texts();
    ASSERT_TRUE(w.waitFor([&] { return w.says("Last sync "); })) << w.texts();
    EXPECT_NE(test::readFile(server.file()).find("Day=4"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "sync-password"));

    ASSERT_TRUE(w.press("Stop syncing"));
    EXPECT_FALSE(w.window().syncing());
    ASSERT_TRUE(w.waitFor([&] {
        return w.says("Syncing stopped; the app password is forgotten.");
    })) << w.texts();
    EXPECT_FALSE(fs::exists(data / "sync.ini"));
    EXPECT_NE(keyring.log().find("answered org.freedesktop.Secret.Item.Delete"), std::string::npos)
        << keyring.log();
}

}  // namespace
}  // namespace vantor::desktop
