/*
 * Runs the sync for the command line and for the window, and keeps or removes its settings. Both
 * ways read the local save text, pass it through `exchange`, install the outcome against that same
 * text and then record it in the settings. The commands hold the data folder's lock and do all of
 * it on the calling thread. The window's object is driven by calls carrying the current time: it
 * starts a worker for the password and the network, and a later call collects the result. The
 * store is opened only on the driving thread, and the worker hands over through `outcome_` and
 * `done_`.
 */
#include "platform/net/desktop_sync.hpp"

#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <istream>
#include <ostream>
#include <variant>

#include "platform/net/network.hpp"
#include "save/save_file.hpp"
#include "sync/address.hpp"
#include "sync/history.hpp"
#include "sync/install.hpp"

namespace vantor::net {

namespace {

std::string systemStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The format gives 16 characters, as in 2031-04-09 07:05, so 32 bytes leave room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The local history through the store: the save file as every screen reads it.
std::optional<std::string> localText(IniStore& store) {
    // The store is closed again before returning, whether or not there was text, so no caller is
    // left with it open.
    store.open(save::kFileName);
    std::optional<std::string> text = store.text();
    store.close();
    return text;
}

// One line on `err`, "vantor: ...".
int refuse(std::ostream& err, std::string_view line) {
    err << "vantor: " << line << '\n';
    return 1;
}

bool isStep(sync::Result result) {
    return sync::isInStep(result);
}

// The whole sync on this thread, for the command line: the data folder must be held.
int syncHeld(const std::filesystem::path& dataFolder, const sync::Settings& settings,
             const Login& login, std::ostream& out, std::ostream& err, const SyncOptions& options) {
    IniStore store(dataFolder,
                   [&err](std::string_view line) { err << "vantor: " << line << '\n'; });
    // This exact text goes to both the exchange and the install, so the outcome is put in against
    // the history it was made from.
    const std::optional<std::string> start = localText(store);
    if (!start) return refuse(err, "the save file could not be read now; nothing was synced");
    const sync::History history = sync::saveFileHistory();
    sync::Outcome outcome =
        exchange(settings, login, sync::localSide(dataFolder, *start), history, options);
    // A failed install changes the outcome before it is recorded, so the settings and the exit
    // code both tell of the failure and not of the exchange that went before.
    if (!sync::install(store, *start, outcome, history)) {
        outcome.result = sync::Result::ServerFault;
        outcome.line = sync::kNotInstalledLine;
    }
    record(dataFolder, outcome, options);
    if (!isStep(outcome.result)) return refuse(err, outcome.line);
    out << outcome.line << '\n';
    return 0;
}

struct Held {
    // Callers keep the whole `Held` in a local variable, so the lock lives until their command
    // returns.
    files::FolderLock lock;
    std::string why;  // empty when held
};

Held hold(const std::filesystem::path& dataFolder) {
    Held held{files::FolderLock::take(dataFolder), {}};
    switch (held.lock.outcome()) {
        case files::FolderLock::Outcome::Held:
            break;
        case files::FolderLock::Outcome::Busy:
            // Busy means another holder has the folder, so the command gives way and leaves the
            // syncing to it.
            held.why = held.lock.busyLine() + "; it syncs by itself";
            break;
        case files::FolderLock::Outcome::Unavailable:
            held.why = "the data folder " + dataFolder.string() +
                       " cannot be used: " + held.lock.error().message();
            break;
    }
    return held;
}

}  // namespace

sync::Outcome exchange(const sync::Settings& settings, const Login& login, sync::LocalSide local,
                       const sync::History& history, const SyncOptions& options,
                       const std::atomic<bool>* stop) {
    const auto address = sync::checkFolderAddress(settings.folder);
    // The check gives either a reason as text or a parsed address. With a reason the outcome is
    // NoFolder and no request is made.
    if (const auto* why = std::get_if<std::string>(&address)) {
        sync::Outcome outcome;
        outcome.result = sync::Result::NoFolder;
        outcome.line = *why;
        return outcome;
    }
    sync::Run run(std::get<sync::FolderAddress>(address).fileUrl, std::move(local.text), history,
                  std::move(local.generation));
    CurlTransport transport(login, options.limits, stop);
    // The transport lives for the whole run, so the requests of one sync can share its connection.
    return sync::runSync(run, [&](const sync::Request& r) { return transport.send(r); });
}

void record(const std::filesystem::path& dataFolder, const sync::Outcome& outcome,
            const SyncOptions& options) {
    // Read afresh so that folder and user are carried over as they now stand on disk. If the
    // settings are gone, nothing is written, and recording an outcome does not set syncing up
    // again.
    std::optional<sync::Settings> settings = sync::readSettings(dataFolder);
    if (!settings) return;
    settings->lastTime = options.stamp != nullptr ? options.stamp() : systemStamp();
    settings->lastOutcome = outcome.line;
    settings->lastFailed = sync::isPassing(outcome.result);
    // Kept on disk so that a later start knows of it: the BackgroundSync constructor hands this
    // flag to its schedule.
    settings->paused = sync::waitsForPerson(outcome.result);
    sync::writeSettings(dataFolder, *settings);
}

Kept keepSyncSettings(const std::filesystem::path& dataFolder, std::string_view url,
                      std::string_view user, std::string_view password,
                      const SyncOptions& options) {
    Kept kept;
    const auto address = sync::checkFolderAddress(url);
    if (const auto* why = std::get_if<std::string>(&address)) {
        kept.why = *why;
        return kept;
    }
    // Basic authentication sends the name and password joined by a colon, so a name like "a:b"
    // would be split after the "a". CR and LF would break the one-line rule.
    if (user.empty() || user.find_first_of("\r\n:") != std::string_view::npos ||
        user.size() > 256) {
        kept.why = "the user name must be one line of at most 256 bytes, with no colon";
        return kept;
    }
    if (!sync::isStorablePassword(password)) {
        kept.why =
            "the app password must be one line of at most 1024 bytes, with no control "
            "characters";
        return kept;
    }
    // Starts from fresh settings, so the last outcome and the paused flag of an earlier setup are
    // not carried over.
    sync::Settings& settings = kept.settings;
    settings.folder = std::get<sync::FolderAddress>(address).folder;
    settings.user = std::string(user);
    if (const std::optional<sync::Settings> old = sync::readSettings(dataFolder)) {
        // The keyring files a password under folder and user, so a change of either would leave
        // the old item behind under its former pair. With both unchanged, storing below uses the
        // same pair again.
        if (old->folder != settings.folder || old->user != settings.user)
            Credentials(dataFolder, options.useKeyring).forget(old->folder, old->user);
    }
    Credentials::Kept where;
    if (const files::Status stored = Credentials(dataFolder, options.useKeyring)
                                         .store(settings.folder, settings.user, password, &where);
        !stored) {
        kept.why = "the app password could not be kept: " + stored.message();
        return kept;
    }
    // Written only after the password was stored, so new settings do not name a login whose
    // password could not be kept.
    if (const files::Status written = sync::writeSettings(dataFolder, settings); !written) {
        kept.why = "the sync settings could not be saved: " + written.message();
        return kept;
    }
    kept.said = "Syncing with " + settings.folder + " as " + settings.user +
                "; the app password is " +
                (where.place == Credentials::Place::Keyring
                     ? std::string("in the keyring.")
                     : "in the data folder's sync-password file, readable by you alone (" +
                           where.why + ").");
    return kept;
}

std::string forgetSyncSettings(const std::filesystem::path& dataFolder, const SyncOptions& options,
                               bool* wasSetUp) {
    // Read before anything is removed, because the folder and user in it are what the keyring item
    // is found by.
    const std::optional<sync::Settings> settings = sync::readSettings(dataFolder);
    if (wasSetUp != nullptr) *wasSetUp = settings.has_value();
    if (settings)
        Credentials(dataFolder, options.useKeyring).forget(settings->folder, settings->user);
    // A password file left by a folder's earlier settings goes too.
    sync::PasswordFile(dataFolder).forget();
    // Goes last: if an earlier step were cut short, the settings would still name the password to
    // forget.
    if (const files::Removed removed = sync::removeSettings(dataFolder); !removed.status)
        return "the sync settings could not be removed: " + removed.status.message();
    return {};
}

int setUpSyncCommand(const std::filesystem::path& dataFolder, std::string_view url,
                     std::string_view user, std::istream& in, std::ostream& out, std::ostream& err,
                     const SyncOptions& options) {
    // Address and name are checked here as well as in keepSyncSettings, so a mistake in them is
    // told before the person types a password.
    const auto address = sync::checkFolderAddress(url);
    if (const auto* why = std::get_if<std::string>(&address)) return refuse(err, *why);
    if (user.empty() || user.find_first_of("\r\n:") != std::string_view::npos || user.size() > 256)
        return refuse(err, "the user name must be one line of at most 256 bytes, with no colon");
    std::string password;
    // At a terminal the password is asked for and not echoed.
    const bool terminal = &in == &std::cin && ::isatty(0) == 1;
    termios saved{};
    if (terminal && ::tcgetattr(0, &saved) == 0) {
        termios quiet = saved;
        // Only echo is turned off; line editing still works while typing. The untouched copy in
        // `saved` puts the terminal back afterwards.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        err << "App password: " << std::flush;
        ::tcsetattr(0, TCSAFLUSH, &quiet);
        std::getline(in, password);
        ::tcsetattr(0, TCSAFLUSH, &saved);
        // The person's Enter was not echoed, so the line is ended here.
        err << '\n';
    } else {
        std::getline(in, password);
    }
    // Input piped from a file with CRLF line ends leaves a CR after getline, which would otherwise
    // count as a control character.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (!sync::isStorablePassword(password))
        return refuse(err, "no app password on standard input (one line, no control characters)");

    // Taken only now, so the folder is not locked while the person is still typing.
    Held held = hold(dataFolder);
    if (!held.why.empty()) return refuse(err, held.why);
    const Kept kept = keepSyncSettings(dataFolder, url, user, password, options);
    if (!kept.why.empty()) return refuse(err, kept.why);
    out << kept.said << '\n';
    // Uses the password just typed and does not ask the keyring for it again. If this first sync
    // fails, the command returns 1, but the settings stay kept.
    return syncHeld(dataFolder, kept.settings, {kept.settings.user, password}, out, err, options);
}

int syncCommand(const std::filesystem::path& dataFolder, std::ostream& out, std::ostream& err,
                const SyncOptions& options) {
    // The lock comes before the settings are read, and it is held through the sync and its record.
    Held held = hold(dataFolder);
    if (!held.why.empty()) return refuse(err, held.why);
    const std::optional<sync::Settings> settings = sync::readSettings(dataFolder);
    if (!settings)
        return refuse(err, "syncing is not set up: vantor --sync-to URL --sync-user NAME");
    const std::optional<std::string> password =
        Credentials(dataFolder, options.useKeyring).password(settings->folder, settings->user);
    if (!password)
        return refuse(err,
                      "the app password is not kept any more: set syncing up again with "
                      "vantor --sync-to URL --sync-user NAME");
    return syncHeld(dataFolder, *settings, {settings->user, *password}, out, err, options);
}

int stopSyncCommand(const std::filesystem::path& dataFolder, std::ostream& out, std::ostream& err,
                    const SyncOptions& options) {
    Held held = hold(dataFolder);
    if (!held.why.empty()) return refuse(err, held.why);
    bool wasSetUp = false;
    if (const std::string why = forgetSyncSettings(dataFolder, options, &wasSetUp); !why.empty())
        return refuse(err, why);
    // Stopping what was never set up is no failure: both cases return 0.
    out << (wasSetUp ? "Syncing stopped; the app password is forgotten."
                     : "Syncing was not set up.")
        << '\n';
    return 0;
}

// [SECTION] The window's syncs

BackgroundSync::BackgroundSync(IniStore& store, sync::History history, SyncOptions options,
                               OutcomeSink onOutcome)
    : store_(store),
      history_(std::move(history)),
      options_(options),
      onOutcome_(std::move(onOutcome)) {
    const std::optional<sync::Settings> settings = sync::readSettings(store_.folder());
    schedule_ = sync::Schedule(settings && settings->paused);
}

BackgroundSync::~BackgroundSync() {
    // Set before the join: it ends a keyring wait or a request in flight, so closing does not sit
    // out their full time limits. An outcome the worker leaves then is neither installed nor
    // recorded.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

double BackgroundSync::dayCount() {
    store_.open(save::kFileName);
    const double day = store_.readReal(save::kSave1, save::kDay, save::kDayDefault);
    store_.close();
    return day;
}

void BackgroundSync::lookAround(double now) {
    // A day saved since makes a sync due a few seconds later.
    lastCheck_ = now;
    // Any difference counts, a smaller day too. Going from 12 to 13 makes one call to the
    // schedule, and an unchanged 13 at the next look makes none.
    const double day = dayCount();
    if (day != lastDay_) schedule_.daySaved(now);
    lastDay_ = day;
    // A network back after a try that failed for want of one: try again now.
    const bool up = networkAvailable();
    // Only the change from down to up is reported; a network that stays up does not call the
    // schedule at each look.
    if (up && !networkUp_) schedule_.networkBack(now);
    networkUp_ = up;
}

void BackgroundSync::look(double now) {
    // Before the first tick there is no day to compare with, so `tick` takes the starting values
    // instead.
    if (lastCheck_ >= 0) lookAround(now);
    tick(now);
}

std::optional<double> BackgroundSync::nextDue() const {
    // While a worker runs no time is due; the workerDone callback is what tells of its end.
    if (worker_.joinable()) return std::nullopt;
    return schedule_.nextDue();
}

void BackgroundSync::tick(double now) {
    // A negative lastCheck_ marks that no tick has run yet. The day found now becomes the
    // baseline, so days saved before the start do not count as new.
    if (lastCheck_ < 0) {
        lastCheck_ = now;
        lastDay_ = dayCount();
        schedule_.started(now);
    } else if (now - lastCheck_ >= 1) {
        lookAround(now);  // once a second
    }
    advance(now);
}

void BackgroundSync::wake(double now) {
    // Later wakes go straight to `advance`, without reading the save file or the network state, so
    // they do not depend on the once-a-second look.
    if (lastCheck_ < 0) return tick(now);  // the first: the start's look
    advance(now);
}

void BackgroundSync::advance(double now) {
    // A joinable worker means a sync is under way or waiting to be collected, so a second one
    // cannot begin. `done_` is looked at before joining, which keeps this thread from blocking on
    // the network.
    if (worker_.joinable()) {
        if (done_) collect(now);
        return;
    }
    if (schedule_.due(now)) begin(now);
}

void BackgroundSync::begin(double now) {
    // Read at each start, so a folder or user changed since the last sync is used without a
    // restart.
    const std::optional<sync::Settings> settings = sync::readSettings(store_.folder());
    if (!settings) return;  // not set up (or stopped from the command line)
    const std::optional<std::string> start = localText(store_);
    schedule_.began();
    // No worker is started here, so this branch does the finishing itself: schedule, record, last
    // line and callback, as `collect` does after a worker.
    if (!start) {
        sync::Outcome outcome;
        outcome.result = sync::Result::Unreachable;
        outcome.line = "The save file could not be read now; nothing was synced.";
        schedule_.finished(now, outcome.result);
        record(store_.folder(), outcome, options_);
        lastLine_ = outcome.line;
        if (onOutcome_) onOutcome_(outcome);
        return;
    }
    // Kept for `collect`, which must install against the text the worker was given and not against
    // what the file holds by then.
    startText_ = *start;
    // Must be cleared before the thread starts: a true left from the last sync would make
    // `advance` join a worker that is still busy.
    done_ = false;
    // The password is asked for on the worker too: a keyring may take its time to answer, and
    // the window answers every press meanwhile.
    worker_ = std::thread([this, settings = *settings, text = *start] {
        // The thread holds its own copies of the settings and text, so it does not lean on locals
        // of `begin`, which returns at once.
        const Credentials::Found found =
            Credentials(store_.folder(), options_.useKeyring, options_.keyringMs, &stop_)
                .find(settings.folder, settings.user);
        // The two cases differ in what follows: a silent keyring gives Unreachable, with the next
        // sync trying again, while a password that is really gone gives WrongLogin.
        if (!found.password) {
            outcome_ = {};
            outcome_.result =
                found.keyringSilent ? sync::Result::Unreachable : sync::Result::WrongLogin;
            outcome_.line = found.keyringSilent
                                ? "The keyring did not answer in time, so the app password could "
                                  "not be read; nothing was synced. The next sync tries again."
                                : "The app password is not kept any more; nothing was synced.";
        } else {
            outcome_ = exchange(settings, {settings.user, *found.password},
                                sync::localSide(store_.folder(), text), history_, options_, &stop_);
        }
        // Set only after `outcome_` is complete, since the other thread reads the outcome once it
        // sees this. The callback comes after it, so a window woken by it finds the flag already
        // set.
        done_ = true;
        // Runs on the worker thread, so the callback must not do work that belongs to the window's
        // thread.
        if (options_.workerDone) options_.workerDone();
    });
}

void BackgroundSync::collect(double now) {
    // `done_` was already seen, so only the end of the thread is waited for. The join also makes
    // the worker free again, so that `advance` can begin another sync.
    worker_.join();
    // A day saved since the last look is not in what the worker sent: one more sync is due.
    if (dayCount() != lastDay_) schedule_.daySaved(now);
    // As on the command line, a failed install replaces the result first, so the schedule, the
    // record and the callback all see the same failure.
    if (!sync::install(store_, startText_, outcome_, history_)) {
        outcome_.result = sync::Result::ServerFault;
        outcome_.line = sync::kNotInstalledLine;
    }
    schedule_.finished(now, outcome_.result);
    record(store_.folder(), outcome_, options_);
    lastLine_ = outcome_.line;
    lastDay_ = dayCount();  // the merged file's days are no day saved here
    // Called last, when the schedule, the settings and lastLine_ already reflect this sync.
    if (onOutcome_) onOutcome_(outcome_);
}

}  // namespace vantor::net
