// The sync against a real WebDAV folder: Debian's Apache with mod_dav on 127.0.0.1, from a
// config of the test's own (tests/sync/webdav-server.sh). Every data folder here is a device.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "platform/net/curl_transport.hpp"
#include "platform/net/desktop_sync.hpp"
#include "save_texts.hpp"
#include "support.hpp"
#include "sync/history.hpp"
#include "sync/settings.hpp"

namespace vantor::net {
namespace {

using test::Days;
using test::historyOf;
using test::saveWith;
using test::WebDavServer;

const std::string kPassword = WebDavServer::kPassword;

SyncOptions fileOnly() {
    SyncOptions options;
    options.useKeyring = false;
    options.limits = {5, 20};
    return options;
}

// A device: a data folder with its own days.
struct Device {
    explicit Device(const Days& days) : dir("device") {
        if (!days.empty()) test::writeFile(file(), saveWith(days));
    }
    std::filesystem::path file() const { return dir.path() / "savedata.ini"; }
    std::string text() const { return test::readFile(file()); }
    int setUp(const WebDavServer& server, const std::string& password = kPassword) {
        std::istringstream in(password + "\n");
        return setUpSyncCommand(dir.path(), server.folderUrl(), WebDavServer::kUser, in, out, err,
                                fileOnly());
    }
    int sync() { return syncCommand(dir.path(), out, err, fileOnly()); }
    // Syncing set up as the window finds it: the folder and user in sync.ini, the password in
    // its file, and no sync made.
    bool writeSyncSettings(const WebDavServer& server) {
        sync::Settings settings;
        settings.folder = server.folderUrl();
        settings.user = WebDavServer::kUser;
        return sync::writeSettings(dir.path(), settings) &&
               sync::PasswordFile(dir.path()).write(kPassword);
    }
    // Trains offline: one more day logged, as the app would.
    void train(const std::string& date, int pushUps) {
        IniStore store(dir.path());
        store.open("savedata.ini");
        const double day = store.readReal("save1", "Day", 0);
        const double total = store.readReal("save1", "Total", 0);
        const std::string key = std::to_string(static_cast<int>(day));
        store.writeString("Date", key, date);
        store.writeReal("Dailytotal", key, pushUps);
        store.writeReal("save1", "Day", day + 1);
        store.writeReal("save1", "Total", total + pushUps);
        ASSERT_TRUE(store.close());
    }
    test::TempDir dir;
    std::ostringstream out, err;
};

// Every byte of every file under `folder` but the password's own file.
std::string everythingBut(const std::filesystem::path& folder, const std::string& own) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() != own)
            all += test::readFile(entry.path());
    }
    return all;
}

TEST(WebDav, TwoDevicesEndWithOneHistoryAndAgainAfterTrainingOffline) {
    WebDavServer server;
    Device phone({{"1/3/2026", 20}, {"3/3/2026", 24}});
    Device desk({{"2/3/2026", 30}, {"4/3/2026", 31}});
    ASSERT_EQ(phone.setUp(server), 0) << phone.err.str();
    ASSERT_EQ(desk.setUp(server), 0) << desk.err.str();
    ASSERT_EQ(phone.sync(), 0) << phone.err.str();
    const auto merged = historyOf(
        saveWith({{"1/3/2026", 20}, {"2/3/2026", 30}, {"3/3/2026", 24}, {"4/3/2026", 31}}));
    EXPECT_EQ(historyOf(phone.text()), merged);
    EXPECT_EQ(historyOf(desk.text()), merged);
    EXPECT_EQ(historyOf(test::readFile(server.file())), merged);

    phone.train("5/3/2026", 25);
    desk.train("5/3/2026", 33);  // the same date, another training: both stay
    desk.train("6/3/2026", 34);
    ASSERT_EQ(desk.sync(), 0) << desk.err.str();
    ASSERT_EQ(phone.sync(), 0) << phone.err.str();
    ASSERT_EQ(desk.sync(), 0) << desk.err.str();
    const test::HistoryOf after = historyOf(phone.text());
    EXPECT_EQ(after.day, 7);
    EXPECT_EQ(after.total, 20 + 30 + 24 + 31 + 25 + 33 + 34);
    EXPECT_EQ(historyOf(desk.text()), after);
    EXPECT_EQ(historyOf(test::readFile(server.file())), after);
    // In step now: a further sync writes nothing.
    const std::string serverBefore = test::readFile(server.file());
    ASSERT_EQ(phone.sync(), 0);
    EXPECT_EQ(test::readFile(server.file()), serverBefore);

    // The app password is in its own file alone: not in the settings, the save files, the
    // server's logs or anything either command printed.
    for (Device* device : {&phone, &desk}) {
        EXPECT_EQ(everythingBut(device->dir.path(), "sync-password").find(kPassword),
                  std::string::npos);
        EXPECT_EQ(device->out.str().find(kPassword), std::string::npos);
        EXPECT_EQ(device->err.str().find(kPassword), std::string::npos);
        EXPECT_NE(test::readFile(device->dir.path() / "sync-password").find(kPassword),
                  std::string::npos);
    }
    EXPECT_EQ(server.logs().find(kPassword), std::string::npos);
}

// Two syncs read the same ETag; the second PUT gets 412 (and then, the file being just written,
// a weak ETag), reads again, merges and lands: nothing of either is lost.
TEST(WebDav, TwoSyncsRacingOnOneETagConverge) {
    WebDavServer server;
    server.place(saveWith({{"1/3/2026", 10}}));
    const sync::History history = sync::saveFileHistory();
    const std::string url = server.folderUrl() + "savedata.ini";
    sync::Run first(url, saveWith({{"1/3/2026", 10}, {"2/3/2026", 12}}), history);
    sync::Run second(url, saveWith({{"1/3/2026", 10}, {"3/3/2026", 13}}), history);
    CurlTransport a({WebDavServer::kUser, kPassword}, {5, 20});
    CurlTransport b({WebDavServer::kUser, kPassword}, {5, 20});

    const sync::Response firstGet = a.send(first.first());
    const sync::Response secondGet = b.send(second.first());
    ASSERT_EQ(firstGet.status, 200);
    ASSERT_EQ(firstGet.etag, secondGet.etag);
    ASSERT_NE(firstGet.etag.rfind("\"", 0), std::string::npos) << "a strong ETag to race on";
    std::optional<sync::Request> put = first.next(firstGet);
    ASSERT_TRUE(put);
    for (std::optional<sync::Request> r = first.next(a.send(*put)); r; r = first.next(a.send(*r))) {
    }
    EXPECT_EQ(first.outcome().result, sync::Result::Synced);
    EXPECT_EQ(first.outcome().writes, 1);

    std::optional<sync::Request> racing = second.next(secondGet);
    ASSERT_TRUE(racing);
    const sync::Response refused = b.send(*racing);
    EXPECT_EQ(refused.status, 412);
    for (std::optional<sync::Request> r = second.next(refused); r; r = second.next(b.send(*r))) {
    }
    EXPECT_EQ(second.outcome().result, sync::Result::Synced) << second.outcome().line;
    EXPECT_GE(second.outcome().writes, 2);
    const auto all = historyOf(saveWith({{"1/3/2026", 10}, {"2/3/2026", 12}, {"3/3/2026", 13}}));
    EXPECT_EQ(historyOf(test::readFile(server.file())), all);
    ASSERT_TRUE(second.outcome().local);
    EXPECT_EQ(historyOf(*second.outcome().local), all);
}

// A proxy named in the environment is for the world outside: a folder on this machine is
// reached straight, so the proxy never sees its plain-http credentials.
TEST(WebDav, ALoopbackFolderIsNeverReachedThroughAProxy) {
    WebDavServer server;
    Device device({{"2/3/2026", 12}});
    // A proxy that is not there: any request sent through it fails.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    const int status = device.setUp(server);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(name);
    EXPECT_EQ(status, 0) << device.err.str();
    EXPECT_EQ(historyOf(test::readFile(server.file())), historyOf(device.text()));
}

TEST(WebDav, AServerStoppedInTheMiddleLeavesBothSidesAsTheyWere) {
    WebDavServer server;
    const std::string onServer = saveWith({{"1/3/2026", 10}});
    server.place(onServer);
    Device device({{"2/3/2026", 12}});
    const std::string local = device.text();
    sync::Settings settings;
    settings.folder = server.folderUrl();
    settings.user = WebDavServer::kUser;
    sync::Run run(server.folderUrl() + "savedata.ini", local, sync::saveFileHistory());
    CurlTransport transport({WebDavServer::kUser, kPassword}, {5, 20});
    int sent = 0;
    const sync::Outcome outcome = sync::runSync(run, [&](const sync::Request& request) {
        if (++sent == 2) server.stop();  // after the GET, before the PUT
        return transport.send(request);
    });
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(outcome.result, sync::Result::Unreachable) << outcome.line;
    EXPECT_FALSE(outcome.local);
    EXPECT_EQ(test::readFile(server.file()), onServer);
    EXPECT_EQ(device.text(), local);
}

TEST(WebDav, AServerFileThatIsNoSaveFileIsNeverOverwritten) {
    WebDavServer server;
    const std::string page = "<html><body>Please log in</body></html>\n";
    server.place(page);
    Device device({{"2/3/2026", 12}});
    const std::string local = device.text();
    EXPECT_EQ(device.setUp(server), 1);
    EXPECT_NE(device.err.str().find("no save file"), std::string::npos) << device.err.str();
    EXPECT_EQ(device.sync(), 1);
    EXPECT_EQ(test::readFile(server.file()), page);
    EXPECT_EQ(device.text(), local);
}

TEST(WebDav, AWrongPasswordIsSaidAndChangesNothing) {
    WebDavServer server;
    server.place(saveWith({{"1/3/2026", 10}}));
    Device device({{"2/3/2026", 12}});
    const std::string local = device.text();
    EXPECT_EQ(device.setUp(server, "not-the-password"), 1);
    const std::string said = device.err.str();
    EXPECT_NE(said.find("refused the user name or app password"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
    EXPECT_EQ(device.text(), local);
    // The window's syncs wait for the person after it.
    const std::optional<sync::Settings> settings = sync::readSettings(device.dir.path());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->paused);
    EXPECT_EQ(server.logs().find("not-the-password"), std::string::npos);
}

TEST(WebDav, AServerThatNeverAnswersTimesOut) {
    // A socket that listens and never answers: the kernel completes the connection.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/dav/savedata.ini";
    sync::Run run(url, saveWith({{"2/3/2026", 12}}), sync::saveFileHistory());
    CurlTransport transport({WebDavServer::kUser, kPassword}, {1, 1});
    const sync::Outcome outcome =
        sync::runSync(run, [&](const sync::Request& r) { return transport.send(r); });
    ::close(listener);
    EXPECT_EQ(outcome.result, sync::Result::Unreachable);
    EXPECT_NE(outcome.line.find("in time"), std::string::npos) << outcome.line;
    EXPECT_FALSE(outcome.local);
}

// The window's syncs: off the frame thread, and a day saved while one runs is neither lost nor
// left out of the folder (the next sync, a few seconds later, takes it there).
TEST(WebDav, TheWindowSyncsBesideItsFramesAndKeepsADaySavedMeanwhile) {
    WebDavServer server;
    server.place(saveWith({{"1/3/2026", 10}}));
    Device device({{"2/3/2026", 12}});
    ASSERT_TRUE(device.writeSyncSettings(server));

    IniStore store(device.dir.path());
    int outcomes = 0;
    BackgroundSync background(store, sync::saveFileHistory(), fileOnly(),
                              [&](const sync::Outcome&) { ++outcomes; });
    double now = 0;
    background.tick(now);
    EXPECT_TRUE(background.running()) << "the sync runs on its own thread";
    device.train("3/3/2026", 13);  // a day saved while it runs
    const auto runUntilIdle = [&] {
        // Bounded: a sync ends within its transport's time limits.
        for (int i = 0; i < 400 && (background.running() || outcomes == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            background.tick(now += 0.05);
        }
    };
    runUntilIdle();
    ASSERT_EQ(outcomes, 1) << background.lastLine();
    const auto all = historyOf(saveWith({{"1/3/2026", 10}, {"2/3/2026", 12}, {"3/3/2026", 13}}));
    EXPECT_EQ(historyOf(device.text()), all);

    now += sync::Schedule::kAfterDaySeconds + 1;
    background.tick(now);
    runUntilIdle();
    ASSERT_EQ(outcomes, 2) << background.lastLine();
    EXPECT_EQ(historyOf(test::readFile(server.file())), all);
}

// A window the kernel tells of the save file's writes (look) reads nothing at its other wakes
// (wake): a day saved is synced a few seconds after the look that saw it, never because a wake
// read the file.
TEST(WebDav, AWindowToldOfChangesSyncsADaySavedAfterTheLookThatSawIt) {
    WebDavServer server;
    server.place(saveWith({{"1/3/2026", 10}}));
    Device device({{"2/3/2026", 12}});
    ASSERT_TRUE(device.writeSyncSettings(server));

    IniStore store(device.dir.path());
    int outcomes = 0;
    BackgroundSync background(store, sync::saveFileHistory(), fileOnly(),
                              [&](const sync::Outcome&) { ++outcomes; });
    double now = 0;
    background.wake(now);
    EXPECT_TRUE(background.running()) << "the first wake is the start's look and sync";
    const auto wakeUntilIdle = [&] {
        for (int i = 0; i < 400 && background.running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            background.wake(now += 0.05);
        }
    };
    wakeUntilIdle();
    ASSERT_EQ(outcomes, 1) << background.lastLine();

    device.train("3/3/2026", 13);
    now += sync::Schedule::kAfterDaySeconds + 1;
    background.wake(now);
    const std::optional<double> afterWake = background.nextDue();
    EXPECT_TRUE(!afterWake || *afterWake > now + sync::Schedule::kAfterDaySeconds)
        << "a wake read the save file";
    background.look(now);
    ASSERT_TRUE(background.nextDue().has_value());
    EXPECT_LE(*background.nextDue(), now + sync::Schedule::kAfterDaySeconds);
    EXPECT_FALSE(background.running()) << "a day saved is synced a few seconds later";
    now += sync::Schedule::kAfterDaySeconds + 1;
    background.wake(now);
    EXPECT_TRUE(background.running());
    wakeUntilIdle();
    ASSERT_EQ(outcomes, 2) << background.lastLine();
    EXPECT_EQ(historyOf(test::readFile(server.file())),
              historyOf(saveWith({{"1/3/2026", 10}, {"2/3/2026", 12}, {"3/3/2026", 13}})));
}

// A keyring that never answers: the worker asks it, the frame thread goes on meanwhile (every
// tick returns, the save file answers every access), and after the keyring's short time the
// password file is used. Runs under tests/sync/silent_keyring_check.sh, which gives the bus.
TEST(SilentKeyring, TheWindowGoesOnWhileTheKeyringDoesNotAnswer) {
    const char* calls = std::getenv("VANTOR_SILENT_KEYRING_LOG");
    if (calls == nullptr) GTEST_SKIP() << "needs the stand-in keyring of silent_keyring_check.sh";
    WebDavServer server;
    server.place(saveWith({{"1/3/2026", 10}}));
    Device device({{"2/3/2026", 12}});
    ASSERT_TRUE(device.writeSyncSettings(server));
    IniStore store(device.dir.path());
    SyncOptions options = fileOnly();
    options.useKeyring = true;
    options.keyringMs = 1500;
    int outcomes = 0;
    sync::Outcome last;
    BackgroundSync background(store, sync::saveFileHistory(), options, [&](const sync::Outcome& o) {
        ++outcomes;
        last = o;
    });
    double now = 0;
    background.tick(now);
    // Bounded: the worker's first call reaches the stand-in at once.
    for (int i = 0; i < 200 && test::readFile(calls).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(test::readFile(calls).empty()) << "the keyring was never asked";
    // The keyring holds the call; the frame thread's work goes on.
    background.tick(now += 0.03);
    store.open("savedata.ini");
    EXPECT_EQ(store.readReal("save1", "Day", -1), 1);
    EXPECT_TRUE(store.close());
    EXPECT_TRUE(background.running());
    EXPECT_EQ(outcomes, 0);
    for (int i = 0; i < 400 && outcomes == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        background.tick(now += 0.05);
    }
    ASSERT_EQ(outcomes, 1);
    EXPECT_EQ(last.result, sync::Result::Synced) << last.line;
}

// Ending the window's syncs (Stop syncing, or the window closing) while the keyring holds a
// look-up ends the look-up: the end waits neither for the keyring's time, here two minutes, nor
// for D-Bus's own 25 seconds a call.
TEST(SilentKeyring, EndingTheSyncsEndsALookUpTheKeyringHolds) {
    const char* calls = std::getenv("VANTOR_SILENT_KEYRING_LOG");
    if (calls == nullptr) GTEST_SKIP() << "needs the stand-in keyring of silent_keyring_check.sh";
    WebDavServer server;
    Device device({{"2/3/2026", 12}});
    ASSERT_TRUE(device.writeSyncSettings(server));
    IniStore store(device.dir.path());
    SyncOptions options = fileOnly();
    options.useKeyring = true;
    options.keyringMs = 120000;
    auto background = std::make_unique<BackgroundSync>(store, sync::saveFileHistory(), options);
    const std::size_t before = test::readFile(calls).size();
    background->tick(0);
    // Bounded: the worker's first call reaches the stand-in at once.
    for (int i = 0; i < 500 && test::readFile(calls).size() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(test::readFile(calls).size(), before) << "the keyring was never asked";
    auto ended = std::async(std::launch::async, [&] { background.reset(); });
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the syncs waited for the keyring to end";
}

#ifdef VANTOR_APP_PATH
// The command line through the program itself: the password from standard input only.
TEST(WebDav, TheCommandLineSetsUpSyncsAndStops) {
    WebDavServer server;
    Device device({{"2/3/2026", 12}});
    const std::string app = VANTOR_APP_PATH;
    const std::string dir = device.dir.path().string();
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="};
    test::Ran ran = test::runProgram({app, "--data-dir", dir, "--sync-to", server.folderUrl(),
                                      "--sync-user", WebDavServer::kUser},
                                     kPassword + "\n", env);
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(historyOf(test::readFile(server.file())), historyOf(device.text()));
    ran = test::runProgram({app, "--data-dir", dir, "--sync"}, "", env);
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("In step"), std::string::npos) << ran.out;
    ran = test::runProgram({app, "--data-dir", dir, "--sync-stop"}, "", env);
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_FALSE(std::filesystem::exists(device.dir.path() / "sync-password"));
    EXPECT_FALSE(std::filesystem::exists(device.dir.path() / "sync.ini"));
    ran = test::runProgram({app, "--data-dir", dir, "--sync"}, "", env);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.out.find("not set up"), std::string::npos) << ran.out;
    // Bad combinations are usage errors.
    ran = test::runProgram({app, "--data-dir", dir, "--sync-to", server.folderUrl()}, "", env);
    EXPECT_EQ(ran.status, 2) << ran.out;
    ran = test::runProgram(
        {app, "--data-dir", dir, "--sync-to", "http://cloud.example/dav/", "--sync-user", "anna"},
        kPassword + "\n", env);
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_NE(ran.out.find("https://"), std::string::npos) << ran.out;
}

// The window app, once syncing is set up, syncs by itself at start, and a second launch's
// `vantor --sync` is refused while it runs (the data folder is its).
TEST(WebDav, TheWindowSyncsAtStart) {
    WebDavServer server;
    server.place(saveWith({{"1/3/2026", 10}}));
    Device device({{"2/3/2026", 12}});
    ASSERT_TRUE(device.writeSyncSettings(server));
    const std::string dir = device.dir.path().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
        ::setenv("XDG_RUNTIME_DIR", "", 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VANTOR_APP_PATH, VANTOR_APP_PATH, "--data-dir", dir.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto all = historyOf(saveWith({{"1/3/2026", 10}, {"2/3/2026", 12}}));
    // Bounded: the first sync starts with the first wake and ends within its time limits.
    bool synced = false;
    for (int i = 0; i < 600 && !synced; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        synced = historyOf(test::readFile(server.file())) == all && historyOf(device.text()) == all;
    }
    const test::Ran second = test::runProgram({VANTOR_APP_PATH, "--data-dir", dir, "--sync"}, "",
                                              {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(synced);
    EXPECT_EQ(second.status, 1) << second.out;
    EXPECT_NE(second.out.find("syncs by itself"), std::string::npos) << second.out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

}  // namespace
}  // namespace vantor::net
