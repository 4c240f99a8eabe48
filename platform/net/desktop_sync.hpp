// Syncing a desktop data folder: the command line's set-up, sync and stop, and the window's
// syncs that start by themselves, each sync on a worker thread so that no frame waits for the
// network. The local save file is read and replaced through the app's IniStore (crash-safe,
// kept and retried when a save fails), so every screen reads the merged history as usual.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/net/credentials.hpp"
#include "platform/net/curl_transport.hpp"
#include "save/ini_store.hpp"
#include "sync/generation.hpp"
#include "sync/protocol.hpp"
#include "sync/schedule.hpp"
#include "sync/settings.hpp"

namespace vantor::net {

struct SyncOptions {
    bool useKeyring = true;
    int keyringMs = Credentials::kKeyringMs;  // how long the keyring is waited for
    CurlTransport::Limits limits{};
    // A clock for the outcome's time stamp, "YYYY-MM-DD HH:MM" local; null: the system's.
    std::string (*stamp)() = nullptr;
    // Called on the window's sync worker as it ends, so that a window asleep wakes to take the
    // outcome (BackgroundSync); empty: the next tick() takes it.
    std::function<void()> workerDone;
};

// The network part of a sync, on any thread: the protocol run over libcurl from the local
// side (sync/generation.hpp). `stop`, when set, ends a request in flight.
sync::Outcome exchange(const sync::Settings& settings, const Login& login, sync::LocalSide local,
                       const sync::History& history, const SyncOptions& options,
                       const std::atomic<bool>* stop = nullptr);
// Writes the outcome's time and line to sync.ini (when syncing is still set up).
void record(const std::filesystem::path& dataFolder, const sync::Outcome& outcome,
            const SyncOptions& options);

// Checks the folder's address and the user name, and keeps them (sync.ini) with the app password
// (the keyring, else the data folder's sync-password file). The caller holds the data folder
// (the command line its lock, the window by running on it). `why` is empty once kept, else
// says why not; `said` then says where the password went.
struct Kept {
    std::string why;
    std::string said;
    sync::Settings settings;
};
Kept keepSyncSettings(const std::filesystem::path& dataFolder, std::string_view url,
                      std::string_view user, std::string_view password,
                      const SyncOptions& options = {});
// Forgets the settings and the app password; empty, or why not. `wasSetUp` tells whether
// syncing was set up. The caller holds the data folder.
std::string forgetSyncSettings(const std::filesystem::path& dataFolder,
                               const SyncOptions& options = {}, bool* wasSetUp = nullptr);

// `vantor --sync-to URL --sync-user NAME`: the app password is the first line of `in`. Checks
// the address, keeps the settings and the password, then syncs once. 0 in step, 1 with one line
// on `err` saying why not.
int setUpSyncCommand(const std::filesystem::path& dataFolder, std::string_view url,
                     std::string_view user, std::istream& in, std::ostream& out, std::ostream& err,
                     const SyncOptions& options = {});
// `vantor --sync`: 0 in step after the sync, 1 with one line saying why not.
int syncCommand(const std::filesystem::path& dataFolder, std::ostream& out, std::ostream& err,
                const SyncOptions& options = {});
// `vantor --sync-stop`: forgets the settings and the password. 0, or 1 with one line.
int stopSyncCommand(const std::filesystem::path& dataFolder, std::ostream& out, std::ostream& err,
                    const SyncOptions& options = {});

// The window's syncs: tick() once per frame on the frame thread, between the app's accesses.
// It starts a sync when the schedule says so, on a worker thread, and installs its outcome when
// it is done. A day saved (the save file's Day grew) makes one due a few seconds later; a
// default route coming back after a try that failed for want of a network makes one due now.
class BackgroundSync {
  public:
    // `onOutcome` hears every sync's end on the frame thread, after its file is installed (so
    // that screens can be told to read it again, and the person told what needs them).
    using OutcomeSink = std::function<void(const sync::Outcome&)>;
    BackgroundSync(IniStore& store, sync::History history, SyncOptions options = {},
                   OutcomeSink onOutcome = {});
    ~BackgroundSync();  // ends a keyring look-up or a request in flight, waits for the worker
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // `now` in seconds on a steady clock. Looks once a second at most (when called that often)
    // at whether a day was saved and whether the network is back.
    void tick(double now);
    // Looks at both now, then ticks: for a caller that the kernel told that the save file or
    // the routes changed, and that otherwise sleeps until nextDue().
    void look(double now);
    // The schedule and the worker's end alone, with no look of its own: for that same caller
    // at any other wake (a frame, an input), so that a window woken each second in a rest
    // reads neither the save file nor the routes for it.
    void wake(double now);
    // When tick() next has something to do by the clock (seconds on the same clock): the next
    // sync due; nothing while a sync runs (its worker's end, SyncOptions::workerDone) or while
    // none is due.
    std::optional<double> nextDue() const;
    void syncNow(double now) { schedule_.syncNow(now); }
    bool running() const { return worker_.joinable(); }
    // The last outcome line installed, for the log.
    const std::string& lastLine() const { return lastLine_; }

  private:
    void begin(double now);
    void collect(double now);
    void lookAround(double now);
    void advance(double now);
    double dayCount();

    IniStore& store_;
    sync::History history_;
    SyncOptions options_;
    OutcomeSink onOutcome_;
    sync::Schedule schedule_;
    std::thread worker_;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    sync::Outcome outcome_;
    std::string startText_;
    double lastDay_ = -1;
    double lastCheck_ = -1;
    bool networkUp_ = true;
    std::string lastLine_;
};

}  // namespace vantor::net
