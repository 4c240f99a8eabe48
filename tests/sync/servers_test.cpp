// The sync on each WebDAV server Debian packages, each started on 127.0.0.1 by the test
// (tests/sync/webdav-server.sh): Apache's mod_dav (ETags, honoured If-Match, a lock database),
// nginx's dav module with dav-ext (ETags, If-Match ignored), lighttpd's mod_webdav with its lock
// database (no ETag: the sync locks), and lighttpd without one (no ETag, no Last-Modified, no
// LOCK: nothing can be written safely).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_transport.hpp"
#include "save/kept_copies.hpp"
#include "save/save_file.hpp"
#include "save_texts.hpp"
#include "shell/backup.hpp"
#include "sim_support.hpp"
#include "support.hpp"
#include "sync/generation.hpp"
#include "sync/history.hpp"
#include "sync/install.hpp"
#include "sync/settings.hpp"

namespace vantor::net {
namespace {

using test::historyOf;
using test::WebDavServer;

// A device for these checks: its own data folder and store, syncing through the protocol and
// the one install rule, as the window's worker and frame thread do.
struct Device {
    Device() : dir("device"), store(dir.path()) {}
    std::string text() {
        store.open(save::kFileName);
        const std::string now = store.text().value_or("");
        store.close();
        return now;
    }
    void train(const std::string& date, int pushUps) {
        store.open(save::kFileName);
        const double day = store.readReal("save1", "Day", 0);
        const std::string key = save::logKey(day);
        store.writeReal("save1", "Progress", 211);
        store.writeString("Date", key, date);
        store.writeReal("Dailytotal", key, pushUps);
        store.writeReal("save1", "Day", day + 1);
        store.writeReal("save1", "Total", store.readReal("save1", "Total", 0) + pushUps);
        ASSERT_TRUE(store.close());
    }
    // One sync; `beforePut` runs before each PUT is sent. `confirmed` gets the last file the
    // folder was read as.
    sync::Outcome sync(const WebDavServer& server, const std::function<void()>& beforePut = {},
                       std::string* confirmed = nullptr) {
        const std::string start = text();
        const sync::History history = sync::saveFileHistory();
        sync::LocalSide local = sync::localSide(dir.path(), start);
        sync::Run run(server.folderUrl() + "savedata.ini", std::move(local.text), history,
                      std::move(local.generation));
        CurlTransport transport({WebDavServer::kUser, WebDavServer::kPassword}, {5, 20});
        const sync::Outcome outcome = sync::runSync(run, [&](const sync::Request& request) {
            if (request.method == sync::Request::Method::Put && beforePut) beforePut();
            sync::Response response = transport.send(request);
            if (confirmed && request.method == sync::Request::Method::Get && response.status == 200)
                *confirmed = response.body;
            return response;
        });
        EXPECT_TRUE(sync::install(store, start, outcome, history));
        return outcome;
    }
    test::TempDir dir;
    IniStore store;
};

// Two devices meet here before each sends its PUT, so that their writes reach the server
// together; one that waits in vain goes on after a moment.
class Rendezvous {
  public:
    void meet() {
        std::unique_lock<std::mutex> lock(mutex_);
        const int round = round_;
        if (++waiting_ == 2) {
            waiting_ = 0;
            ++round_;
            met_.notify_all();
            return;
        }
        if (!met_.wait_for(lock, std::chrono::milliseconds(300), [&] { return round_ != round; }))
            --waiting_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable met_;
    int waiting_ = 0;
    int round_ = 0;
};

class EveryServer : public ::testing::TestWithParam<std::string> {};

// Six devices train and sync in a loop at the same time, two of them always writing together.
// No sync stops on a half-written file, none says "Synced" while the folder lacks its days,
// and once each has synced until they agree, every device holds every day.
TEST_P(EveryServer, SixDevicesSyncingAtOnceLoseNoDay) {
    WebDavServer server("*", GetParam());
    constexpr int kDevices = 6, kRounds = 4;
    std::vector<Device> devices(kDevices);
    Rendezvous together;
    test::Days all;
    for (int round = 0; round < kRounds; ++round)
        for (int d = 0; d < kDevices; ++d)
            all.push_back(
                {std::to_string(round + 1) + "/" + std::to_string(d + 1) + "/2026", 10 + d});
    std::vector<std::thread> threads;
    for (int d = 0; d < kDevices; ++d) {
        threads.emplace_back([&, d] {
            Device& device = devices[d];
            for (int round = 0; round < kRounds; ++round) {
                const std::string date =
                    std::to_string(round + 1) + "/" + std::to_string(d + 1) + "/2026";
                device.train(date, 10 + d);
                std::string confirmed;
                const sync::Outcome outcome = device.sync(
                    server, d < 2 ? std::function<void()>([&] { together.meet(); }) : nullptr,
                    &confirmed);
                EXPECT_NE(outcome.result, sync::Result::NotASaveFile) << outcome.line;
                if (outcome.result == sync::Result::Synced && outcome.wroteServer) {
                    // The folder was seen holding this device's days.
                    const auto seen = historyOf(confirmed).log;
                    for (const auto& day : historyOf(device.text()).log) {
                        if (day.date.find("/" + std::to_string(d + 1) + "/") == std::string::npos)
                            continue;
                        EXPECT_NE(std::find(seen.begin(), seen.end(), day), seen.end())
                            << "Synced without " << day.date;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Every device syncs until they agree: bounded passes.
    const auto expected = historyOf(test::saveWith(all));
    bool agree = false;
    for (int pass = 0; pass < 4 && !agree; ++pass) {
        for (Device& device : devices) device.sync(server);
        agree = true;
        for (Device& device : devices) {
            const auto held = historyOf(device.text());
            agree = agree && held.day == expected.day && held.total == expected.total;
        }
    }
    for (Device& device : devices) {
        const auto held = historyOf(device.text());
        EXPECT_EQ(held.day, kDevices * kRounds);
        EXPECT_EQ(held.total, expected.total);
        auto days = held.log;
        auto want = expected.log;
        std::sort(days.begin(), days.end(), [](auto& a, auto& b) { return a.date < b.date; });
        std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.date < b.date; });
        EXPECT_EQ(days, want);
    }
    EXPECT_EQ(historyOf(test::readFile(server.file())).total, expected.total);
}

INSTANTIATE_TEST_SUITE_P(Sync, EveryServer, ::testing::Values("apache", "nginx", "lighttpd"),
                         [](const auto& info) { return info.param; });

// A server that offers no ETag, no Last-Modified and no LOCK: the first device's file goes
// there (If-None-Match: * where there was none), the second takes the folder's days and says
// by name that this server cannot be written safely, writing nothing.
TEST(Servers, OneThatCannotBeWrittenSafelySaysSoAndStillGivesItsDays) {
    WebDavServer server("*", "lighttpd-nolock");
    Device first, second;
    first.train("1/3/2026", 20);
    second.train("2/3/2026", 30);
    EXPECT_EQ(first.sync(server).result, sync::Result::Synced);
    const std::string onServer = test::readFile(server.file());
    const sync::Outcome outcome = second.sync(server);
    EXPECT_EQ(outcome.result, sync::Result::NoSafeWrite);
    EXPECT_NE(outcome.line.find("cannot be written safely"), std::string::npos) << outcome.line;
    EXPECT_NE(outcome.line.find("lighttpd"), std::string::npos) << outcome.line;
    EXPECT_EQ(historyOf(second.text()).day, 2);
    EXPECT_EQ(test::readFile(server.file()), onServer);
    EXPECT_FALSE(sync::waitsForPerson(outcome.result)) << "its days keep coming at each sync";
}

// [SECTION] Starting over: a reset, a restore with Replace, and one with Merge

// Reset Everything pressed on the device's own app (the simulator on its data folder).
void resetEverything(Device& device) {
    test::SimFixture app("reset", test::defaultClock(), device.dir.path());
    app.sim.frames(20);
    app.sim.press(320, 850);  // Settings
    app.sim.press(320, 750);  // Reset Everything
    app.sim.frames(16);
    app.sim.press(320, 750);  // the confirmation's Reset Everything
}

std::vector<save::KeptKind> keptKinds(const Device& device) {
    std::vector<save::KeptKind> kinds;
    for (const save::KeptCopy& copy : save::listKeptCopies(device.dir.path()))
        kinds.push_back(copy.kind);
    return kinds;
}

// Two devices with one history of two days, both synced.
struct TwoDevices {
    explicit TwoDevices(const std::string& kind = "apache") : server("*", kind) {
        phone.train("1/3/2026", 20);
        desk.train("2/3/2026", 30);
        EXPECT_EQ(phone.sync(server).result, sync::Result::Synced);
        EXPECT_EQ(desk.sync(server).result, sync::Result::Synced);
        EXPECT_EQ(phone.sync(server).result, sync::Result::Synced);
        EXPECT_EQ(historyOf(phone.text()).day, 2);
    }
    WebDavServer server;
    Device phone, desk;
};

TEST(StartingOver, AResetReachesEveryDeviceAndKeepsWhatItReplaced) {
    TwoDevices two;
    resetEverything(two.phone);
    EXPECT_EQ(two.phone.sync(two.server).result, sync::Result::Synced);
    EXPECT_EQ(two.desk.sync(two.server).result, sync::Result::Synced);
    for (Device* device : {&two.phone, &two.desk}) {
        EXPECT_EQ(historyOf(device->text()).log.size(), 0u);
        EXPECT_EQ(save::readLog(IniDocument::parse(device->text())).size(), 0u);
    }
    EXPECT_EQ(save::readLog(IniDocument::parse(test::readFile(two.server.file()))).size(), 0u);
    EXPECT_EQ(keptKinds(two.phone), std::vector{save::KeptKind::BeforeReset});
    EXPECT_EQ(keptKinds(two.desk), std::vector{save::KeptKind::BeforeSync});
    // The new history goes on as one: a day on either reaches the other, once.
    two.desk.train("9/3/2026", 25);
    EXPECT_EQ(two.desk.sync(two.server).result, sync::Result::Synced);
    EXPECT_EQ(two.phone.sync(two.server).result, sync::Result::Synced);
    EXPECT_EQ(historyOf(two.phone.text()).total, 25);
    EXPECT_EQ(two.desk.sync(two.server).result, sync::Result::InStep);
}

TEST(StartingOver, ARestoreThatReplacesReachesEveryDeviceAndOneThatMergesMerges) {
    TwoDevices two;
    const std::string backup =
        test::saveWith({{"1/3/2026", 20}, {"15/3/2026", 40}});  // one day the history lacks
    test::TempDir outside("backup");
    test::writeFile(outside.path() / "backup.ini", backup);
    std::ostringstream out, err;
    for (const RestoreMode mode : {RestoreMode::Merge, RestoreMode::Replace}) {
        SCOPED_TRACE(mode == RestoreMode::Merge ? "merge" : "replace");
        ASSERT_EQ(
            restoreSaveFile(two.phone.dir.path(), outside.path() / "backup.ini", mode, out, err), 0)
            << err.str();
        EXPECT_EQ(two.phone.sync(two.server).result, sync::Result::Synced);
        EXPECT_EQ(two.desk.sync(two.server).result, sync::Result::Synced);
        EXPECT_EQ(two.phone.sync(two.server).result, sync::Result::InStep);
        // Merged: the three days; replaced: the backup's two alone, on both.
        const double days = mode == RestoreMode::Merge ? 3 : 2;
        EXPECT_EQ(historyOf(two.phone.text()).day, days);
        EXPECT_EQ(historyOf(two.desk.text()).day, days);
    }
    EXPECT_EQ(historyOf(two.desk.text()).total, 60);
    EXPECT_EQ(keptKinds(two.desk), std::vector{save::KeptKind::BeforeSync});
}

// The line of a sync that brings a history started over elsewhere says a copy of this device's
// history was kept aside only where one was: a device just reset has none to keep.
TEST(StartingOver, TheLineSaysACopyWasKeptOnlyWhereOneWas) {
    TwoDevices two;
    resetEverything(two.phone);
    EXPECT_EQ(two.phone.sync(two.server).result, sync::Result::Synced);
    const sync::Outcome desk = two.desk.sync(two.server);
    EXPECT_NE(desk.line.find("kept aside"), std::string::npos) << desk.line;
    EXPECT_EQ(keptKinds(two.desk), std::vector{save::KeptKind::BeforeSync});
    // The desk restores its copy in place of the reset; the phone, which holds no day since its
    // reset, takes it and keeps nothing aside.
    const std::filesystem::path copy =
        two.desk.dir.path() / save::listKeptCopies(two.desk.dir.path()).at(0).name;
    std::ostringstream out, err;
    ASSERT_EQ(restoreSaveFile(two.desk.dir.path(), copy, RestoreMode::Replace, out, err), 0)
        << err.str();
    EXPECT_EQ(two.desk.sync(two.server).result, sync::Result::Synced);
    const sync::Outcome phone = two.phone.sync(two.server);
    EXPECT_EQ(phone.result, sync::Result::Synced);
    EXPECT_EQ(historyOf(two.phone.text()).day, 2);
    EXPECT_EQ(keptKinds(two.phone), std::vector{save::KeptKind::BeforeReset});
    EXPECT_EQ(phone.line.find("kept aside"), std::string::npos) << phone.line;
}

// Two trainings alike in date and push-ups, one on each device, stay two; a file written before
// days were told apart merges as it did, its day alike to one here the same day.
TEST(DaysApart, AlikeTrainingsOnTwoDevicesAreBothKept) {
    WebDavServer server;
    Device phone, desk;
    phone.train("5/3/2026", 23);
    desk.train("5/3/2026", 23);
    EXPECT_EQ(phone.sync(server).result, sync::Result::Synced);
    EXPECT_EQ(desk.sync(server).result, sync::Result::Synced);
    EXPECT_EQ(phone.sync(server).result, sync::Result::Synced);
    for (Device* device : {&phone, &desk}) {
        EXPECT_EQ(historyOf(device->text()).day, 2);
        EXPECT_EQ(historyOf(device->text()).total, 46);
    }
    WebDavServer older;
    older.place(test::saveWith({{"5/3/2026", 23}, {"6/3/2026", 11}}));
    Device fresh;
    fresh.train("5/3/2026", 23);
    EXPECT_EQ(fresh.sync(older).result, sync::Result::Synced);
    EXPECT_EQ(historyOf(fresh.text()).day, 2);
    EXPECT_EQ(historyOf(fresh.text()).total, 34);
}

// Two devices that shared their days through an earlier version (which told no days apart)
// keep them once when each first syncs with this one; a day trained after that on each, alike
// in date and push-ups, stays two.
TEST(DaysApart, DaysSharedByAnEarlierVersionAreNotCountedTwice) {
    WebDavServer server;
    const test::Days shared = {{"1/3/2026", 20}, {"2/3/2026", 30}};
    server.place(test::saveWith(shared));
    Device phone, desk;
    for (Device* device : {&phone, &desk}) {
        test::writeFile(device->dir.path() / "savedata.ini", test::saveWith(shared));
        sync::Settings settings;
        settings.folder = server.folderUrl();
        settings.user = WebDavServer::kUser;
        settings.lastTime = "2026-03-02 20:00";  // synced before, by the earlier version
        ASSERT_TRUE(sync::writeSettings(device->dir.path(), settings));
    }
    for (int pass = 0; pass < 2; ++pass)
        for (Device* device : {&phone, &desk}) device->sync(server);
    EXPECT_EQ(historyOf(phone.text()).day, 2);
    EXPECT_EQ(historyOf(desk.text()).day, 2);
    phone.train("3/3/2026", 25);
    desk.train("3/3/2026", 25);
    for (int pass = 0; pass < 2; ++pass)
        for (Device* device : {&phone, &desk}) device->sync(server);
    EXPECT_EQ(historyOf(phone.text()).day, 4);
    EXPECT_EQ(historyOf(desk.text()).total, 100);
}

}  // namespace
}  // namespace vantor::net
