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
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_transport.hpp"
#include "save/save_file.hpp"
#include "save_texts.hpp"
#include "support.hpp"
#include "sync/history.hpp"
#include "sync/install.hpp"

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
        sync::Run run(server.folderUrl() + "savedata.ini", start, history);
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

}  // namespace
}  // namespace vantor::net
