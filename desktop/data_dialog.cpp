/*
 * Answers the presses of the window's data dialog, turning each result or failure into a sentence
 * the dialog can show. Backup, restore and the kept copies read the save file from the data folder
 * again at every call, so no copy of the history is held between calls. A restore takes two steps:
 * offer() checks a file and remembers it, then restore() installs it and starts the app again.
 * Sync presses hand their keyring work to a thread; poll(), on the window's thread, collects its
 * result, which syncState() then reports. That thread touches only its own job and what it
 * captured, so the other members need no lock.
 */
#include "desktop/data_dialog.hpp"

#include <ctime>
#include <sstream>

#include "app/engine.hpp"
#include "app/local_clock.hpp"
#include "app/screen.hpp"
#include "files/files.hpp"
#include "program/datetime.hpp"
#include "save/kept_copies.hpp"
#include "save/save_file.hpp"
#include "shell/backup.hpp"
#include "shell/calendar.hpp"
#include "shell/csv_export.hpp"
#include "sync/settings.hpp"

namespace vantor::desktop {

namespace {

// Said to a Sync now or a Stop syncing while the keyring's part of the last one is going on.
constexpr const char* kKeyringBusy = "The keyring has not answered yet; try again once it has.";
// What Sync now says once the sync is under way: still true after it ends, since the sync's
// outcome comes in the line above it when it does.
constexpr std::string_view kSyncStarted =
    "A sync has started: its outcome shows above once it ends.";

std::string daysAndTotal(double days, double total) {
    return countText(days, "training day", "training days") + ", " +
           countText(total, "push-up", "push-ups") + " in all";
}

// What a command-line function wrote on `err` ("vantor: cannot write ...\n"), as a clause.
std::string clause(const std::ostringstream& err) {
    // Only the first line survives, without the 8 characters of "vantor: " and without trailing
    // newlines or full stops, since callers put the clause in parentheses and end the sentence
    // themselves: "vantor: cannot write a.csv.\n" becomes "cannot write a.csv".
    std::string line = err.str();
    if (line.starts_with("vantor: ")) line.erase(0, 8);
    while (!line.empty() && (line.back() == '\n' || line.back() == '.')) line.pop_back();
    const std::size_t cut = line.find('\n');
    return cut == std::string::npos ? line : line.substr(0, cut);
}

}  // namespace

WindowDataService::WindowDataService(App& app, Syncs syncs) : app_(app), syncs_(std::move(syncs)) {}

WindowDataService::~WindowDataService() {
    // A std::thread destroyed while still joinable ends the program, so work not yet taken by
    // poll() is joined here. Its result is dropped and its `then` does not run.
    if (keyring_) keyring_->worker.join();
}

std::filesystem::path WindowDataService::folder() const {
    return app_.store().folder();
}

std::string WindowDataService::saveText() const {
    // A missing file, a failed read and an empty file all come back as the same empty string;
    // save() reads the file itself because it has to tell them apart.
    const files::FileRead read =
        files::readWhole(folder() / std::string(save::kFileName), kMaxSaveBytes);
    return read.outcome == files::ReadOutcome::Read ? read.text : std::string();
}

void WindowDataService::startAgain() {
    app_.engine().restart();
    app_.engine().invalidate();
}

// [SECTION] The history, its backup and its CSV

std::string WindowDataService::summary() {
    const std::string text = saveText();
    if (text.empty()) return "Nothing is saved yet: your history starts with your first training.";
    const save::CheckedSave now = save::checkSaveFile(text);
    return "Your history: " + daysAndTotal(now.days, now.total) + ".";
}

std::string WindowDataService::proposedName(sdl::DataFile file) {
    // The date is the local day, so a backup made on 5 March 2025 is proposed as
    // vantor-chest-workout-2025-03-05.ini. A second one that day gets the same name; the
    // calendar's name carries no date at all.
    const program::CivilDateTime t = program::toCivil(localNow());
    const std::string date = program::isoDate(program::CivilDate{t.year, t.month, t.day});
    switch (file) {
        case sdl::DataFile::Backup:
            return "vantor-chest-workout-" + date + ".ini";
        case sdl::DataFile::Csv:
            return "vantor-chest-workout-" + date + ".csv";
        case sdl::DataFile::Calendar:
            return kCalendarFileName;
    }
    // Reached only by a value that has no case above.
    return {};
}

// The shell's functions return 0 on success and otherwise explain themselves on `err`, which
// clause() turns into the bracketed reason. What they write on `out` is dropped, since the
// sentence returned here replaces it.
std::string WindowDataService::save(sdl::DataFile file, const std::filesystem::path& to) {
    std::ostringstream out;
    std::ostringstream err;
    switch (file) {
        case sdl::DataFile::Backup: {
            if (isInDataFolder(folder(), to))
                return "A backup cannot go into the app's own data folder: choose another place.";
            const files::FileRead read =
                files::readWhole(folder() / std::string(save::kFileName), kMaxSaveBytes);
            // A missing file only means that no training was saved yet, so it gets its own
            // sentence instead of a read failure.
            if (read.outcome == files::ReadOutcome::Missing)
                return "There is nothing to back up yet: your history starts with your first "
                       "training.";
            if (read.outcome != files::ReadOutcome::Read)
                return "The save file could not be read (" + readFailure(read) +
                       "): no backup was saved.";
            // The backup is the save file's text exactly as read, neither parsed nor rewritten;
            // the check comes when a file is offered for restoring.
            if (writeOutsideCopy(to, read.text, err) != 0)
                return "The backup could not be saved (" + clause(err) + ").";
            return "The backup was saved as " + to.string() + ".";
        }
        case sdl::DataFile::Csv:
            if (exportTrainingLog(folder(), to, out, err) != 0)
                return "The history could not be saved (" + clause(err) + ").";
            return "The history was saved as " + to.string() + ".";
        case sdl::DataFile::Calendar:
            // The present moment is passed twice, as local civil time and as seconds since the
            // epoch; reminderPending() passes the same pair.
            if (exportCalendar(folder(), to, localNow(),
                               static_cast<std::int64_t>(std::time(nullptr)), systemSecondsOf, out,
                               err) != 0)
                return "No calendar event was saved (" + clause(err) + ").";
            return "The next reminder was saved as " + to.string() +
                   ": open it to add it to your calendar.";
    }
    return {};
}

// A reminder the file cannot tell counts as pending, so that the press says why.
bool WindowDataService::reminderPending() {
    std::vector<shared::Reminder> pending;
    std::string why;
    if (!readPendingReminders(folder(), pending, why)) return true;
    // Only whether there is a next event matters here; the event itself is dropped.
    return nextReminderEvent(pending, localNow(), static_cast<std::int64_t>(std::time(nullptr)),
                             systemSecondsOf)
        .has_value();
}

// [SECTION] Restoring a backup

namespace {

constexpr const char* kNotABackup = "This file is not a backup of Vantor Chest Workout: ";

}  // namespace

// Checks a backup and works out what each way of restoring it would give, without writing
// anything. What it remembers is what the next restore() installs.
WindowDataService::Offer WindowDataService::offer(const std::filesystem::path& backup) {
    // The earlier offer goes first, so that after a refusal restore() finds nothing to install
    // instead of the file offered before.
    offered_.reset();
    offeredText_.clear();
    Offer o;
    const files::FileRead read = files::readWhole(backup, kMaxSaveBytes);
    if (read.outcome != files::ReadOutcome::Read) {
        o.refusal = "This file cannot be read (" + readFailure(read) + "). Nothing was changed.";
        return o;
    }
    save::CheckedSave checked = save::checkSaveFile(read.text);
    if (!checked.passed()) {
        o.refusal = kNotABackup + checked.refusal + ". Nothing was changed.";
        return o;
    }
    const std::string current = saveText();
    // Both outcomes are worked out against the same reading of the current save, so the two
    // sentences can be compared.
    const RestoreOutcome replace =
        restoreOutcome(current, read.text, checked, RestoreMode::Replace);
    const RestoreOutcome merge = restoreOutcome(current, read.text, checked, RestoreMode::Merge);
    o.replaceSays = "Replace: your history becomes the backup's, " +
                    daysAndTotal(replace.days, replace.total) + ".";
    o.mergeSays = "Merge: your history and the backup's together, " +
                  daysAndTotal(merge.days, merge.total) + ".";
    // Text and check are stored together, and only once every refusal is behind: restore() relies
    // on them describing the same file. `checked` is moved last because both outcomes above read
    // it.
    offeredText_ = read.text;
    offered_ = std::move(checked);
    return o;
}

// Needs an offer() that passed. The backup's text is the one remembered then, so a later change to
// that file has no effect.
std::string WindowDataService::restore(bool merge) {
    if (!offered_) return "No backup is offered. Nothing was changed.";
    const RestoreMode mode = merge ? RestoreMode::Merge : RestoreMode::Replace;
    // The current save is read afresh, so a merge takes in whatever was saved since the offer was
    // made.
    const std::string text = restoredText(saveText(), offeredText_, *offered_, mode);
    std::filesystem::path keptAs;
    const files::Status installed = installSave(folder(), text, keptKindOf(mode), keptAs);
    // The offer is spent whether or not the install worked: another try needs a new offer().
    offered_.reset();
    offeredText_.clear();
    if (!installed)
        return "The backup could not be restored: " + installed.message() +
               ". Nothing was changed.";
    // Reached only once the new file is in place, because the app has to start again from that
    // one.
    startAgain();
    return std::string(merge ? "Merged" : "Restored") +
           ". The app started again with it; the save file before it is kept aside.";
}

// [SECTION] The copies kept aside

std::vector<WindowDataService::KeptCopy> WindowDataService::keptCopies() {
    std::vector<KeptCopy> out;
    for (const save::KeptCopy& c : save::listKeptCopies(folder()))
        out.push_back({c.name, save::keptCopyLine(c), c.saveFile});
    return out;
}

// Unlike offer(), this remembers nothing: restoreKept() takes the name again and does not depend
// on this call. A kept copy can only replace the history, so no merge sentence is filled in.
WindowDataService::Offer WindowDataService::offerKept(const std::string& name) {
    const KeptCopyOffer offer = offerKeptCopy(folder(), name);
    Offer o;
    if (!offer.passed()) {
        o.refusal = "This copy cannot be restored: " + offer.refusal + ". Nothing was changed.";
        return o;
    }
    o.replaceSays = "Replace: your history becomes this copy's, " +
                    daysAndTotal(offer.outcome.days, offer.outcome.total) + ".";
    return o;
}

std::string WindowDataService::restoreKept(const std::string& name) {
    const KeptCopyRestored restored = restoreKeptCopy(folder(), name);
    if (!restored.ok())
        return "The copy could not be restored: " + restored.refusal + ". Nothing was changed.";
    startAgain();
    return "Restored. The app started again with it; the save file before it is kept aside.";
}

// An empty name means every copy, so a caller that wants one copy deleted must never pass an empty
// name.
std::string WindowDataService::deleteKept(const std::string& name) {
    const files::Status deleted =
        name.empty() ? save::deleteAllKeptCopies(folder()) : save::deleteKeptCopy(folder(), name);
    if (!deleted) return "Not every copy could be deleted: " + deleted.message() + ".";
    return name.empty() ? "Every copy was deleted." : "The copy was deleted.";
}

// [SECTION] The sync

WindowDataService::SyncState WindowDataService::syncState() {
    SyncState state;
    // Set before the settings are looked at, so that the outcome of a stop still shows when no
    // settings are left.
    state.said = lateSaid_;
    state.saidSerial = lateSerial_;
    const std::optional<sync::Settings> settings = sync::readSettings(folder());
    if (!settings) {
        state.line = "Not syncing.";
        return state;
    }
    state.setUp = true;
    state.folder = settings->folder;
    state.user = settings->user;
    state.line = settings->lastTime.empty()
                     ? std::string("Not synced yet.")
                     : "Last sync " + settings->lastTime + ": " + settings->lastOutcome;
    return state;
}

// Runs `work` on a new thread and returns `meanwhile` at once. Callers must first see that
// keyring_ is empty: replacing a job whose thread has not been joined would end the program.
std::string WindowDataService::startKeyringWork(std::function<bool(std::string& said)> work,
                                                std::function<void()> then, std::string meanwhile) {
    keyring_ = std::make_unique<KeyringWork>();
    keyring_->then = std::move(then);
    // The thread gets a plain pointer to the job, which stays valid because keyring_ is released
    // only after a join.
    KeyringWork* job = keyring_.get();
    job->worker = std::thread([job, work = std::move(work), wake = syncs_.wake] {
        // `ok` and `said` are written before the atomic `done`, so whoever sees `done` true can
        // read both without a lock. The wake comes last, so that the poll() it causes finds the
        // work ended.
        job->ok = work(job->said);
        job->done = true;
        if (wake) wake();
    });
    return meanwhile;
}

bool WindowDataService::poll() {
    if (!keyring_ || !keyring_->done) return false;
    // `done` is already set, so this waits at most for the thread's last call, the wake.
    keyring_->worker.join();
    // The job leaves keyring_ before `then` runs, so new keyring work may be started from then on.
    const std::unique_ptr<KeyringWork> job = std::move(keyring_);
    lateSaid_ = job->said;
    // Goes up even when the sentence is the same as before, which lets a reader of syncState()
    // tell a new outcome from an old one.
    ++lateSerial_;
    if (job->ok && job->then) job->then();
    return true;
}

// Serves two cases: with the stored address and user and no password it only asks for a sync;
// anything else is a new set-up, which needs all three.
std::string WindowDataService::syncNow(const std::string& folderAddress, const std::string& user,
                                       const std::string& password) {
    if (keyring_) return kKeyringBusy;
    const SyncState state = syncState();
    // Strips spaces at both ends only. The password does not go through it, since a space there
    // may belong to it.
    const auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        return s;
    };
    const std::string address = trimmed(folderAddress);
    const std::string name = trimmed(user);
    // With user "sam" stored, typing "sam " and no password counts as unchanged and just syncs;
    // typing "kim" counts as changed and then asks for a password.
    const bool changed =
        !password.empty() || !state.setUp || address != state.folder || name != state.user;
    if (changed) {
        if (address.empty()) return "Give the folder's address.";
        if (name.empty() || password.empty()) return "Give the user name and the app password.";
        std::string error;
        DesktopServices* services = syncs_.services ? syncs_.services(error) : nullptr;
        if (services == nullptr) return "Syncing cannot be set up here: " + error + ".";
        // The password goes to the keyring (or the file) on the keyring's own thread.
        return startKeyringWork(
            [services, folder = folder(), address, name, password](std::string& said) {
                // Everything used here was captured by value, so the work never reaches into this
                // object from its thread.
                std::string where;
                const std::string why =
                    services->keepSyncSettings(folder, address, name, password, where);
                said = why.empty() ? where + " " + std::string(kSyncStarted)
                                   : "Not set up: " + why + ".";
                return why.empty();
            },
            [this] {
                // Runs from poll() on the window's thread, and only if the settings were kept, so
                // using `this` is fine here.
                if (syncs_.setUp) syncs_.setUp();
            },
            "Keeping the app password\xe2\x80\xa6");  // "…"
    }
    if (syncs_.setUp) syncs_.setUp();
    return std::string(kSyncStarted);
}

std::string WindowDataService::stopSync() {
    if (keyring_) return kKeyringBusy;
    std::string error;
    DesktopServices* services = syncs_.services ? syncs_.services(error) : nullptr;
    if (services == nullptr) return "Syncing cannot be stopped here: " + error + ".";
    // Called before the keyring work starts, so the window's syncs are told to end before their
    // settings are removed.
    if (syncs_.stopped) syncs_.stopped();
    return startKeyringWork(
        [services, folder = folder()](std::string& said) {
            const std::string why = services->forgetSyncSettings(folder);
            said = why.empty() ? "Syncing stopped; the app password is forgotten."
                               : "Not stopped: " + why + ".";
            return why.empty();
        },
        {}, "Stopping: forgetting the app password\xe2\x80\xa6");  // "…"
}

// [SECTION] The person's switches

std::vector<WindowDataService::Choice> WindowDataService::choices() {
    // The names serve both as labels and as the keys that choose() compares; a name it does not
    // know changes nothing.
    return {{kRestSounds, app_.restCues()}, {kReminders, app_.reminders()}};
}

void WindowDataService::choose(const std::string& name, bool on) {
    if (name == kRestSounds) app_.setRestCues(on);
    if (name == kReminders) app_.setReminders(on);
}

}  // namespace vantor::desktop
