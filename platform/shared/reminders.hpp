// The reminders of both real backends. Scheduled reminders wait in a small private file of the
// data folder (JSON Lines), so they survive the app being closed. More than one program reads
// and changes that file: the app adds to it, and whoever shows reminders (on the desktop the
// reminder waiter, a program of its own that runs while the app is closed; in the browser the
// page and its service worker) takes out what it showed. So every reminder has an id, every
// change of the file is one read-modify-write under a short lock that reads the file again
// first, and the file keeps a record of the ids shown lately, so that nothing is shown twice.
// Only showing a notification is the backend's own (libnotify in the window, the Notification
// API in the browser, D-Bus in the waiter).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.hpp"
#include "files/files.hpp"
#include "save/preferences.hpp"

namespace vantor::shared {

struct Reminder {
    double fireTime = 0;  // a date-time value (local wall-clock time)
    std::string title;
    std::string message;
    std::string data;
    // What every reader of the file knows this reminder by: made when it is added ("r" and 16
    // hex digits, ReminderBook::freshId), or, for a line an earlier version wrote without one,
    // derived from that line (ReminderBook::derivedId).
    std::string id;
    bool operator==(const Reminder&) const = default;
};

// A reminder that has left the file because it was shown (or fell due while reminders were
// switched off, and was dropped): its id and when, as a date-time value.
struct Settled {
    std::string id;
    double at = 0;
    bool operator==(const Settled&) const = default;
};

// Everything reminders.jsonl holds.
struct ReminderFile {
    std::vector<Reminder> reminders;
    std::vector<Settled> settled;
    bool operator==(const ReminderFile&) const = default;
};

// The pending reminders and their file, reminders.jsonl in the data folder: one JSON object a
// line, either a reminder
//
//   {"id":"r0123456789abcdef","fireTime":46100.5,"title":"..","message":"..","data":".."}
//
// or the record of one that was settled (shown, or dropped while switched off)
//
//   {"shown":"r0123456789abcdef","at":46100.5}
//
// Every change is one read-modify-write under the short lock reminders.lock (files::FileLock):
// the file is read again, the change applied to what it holds now, and the result written at
// once, crash-safely, only when it differs. Lines that are not well formed are dropped when the
// file is next written; a text that is not UTF-8 has its bad bytes replaced by U+FFFD when the
// reminder is added. The reminders.tsv of earlier versions is read once: its reminders join the
// file (unless the record says they were shown), and it is removed once the new file holds
// them. What stands at the file's path but is no file of ours (a FIFO, a folder, a file that
// cannot be opened) is moved aside as the save store does it. A change that cannot be written
// now (a file that cannot be read for a passing reason, a lock held too long) waits in memory
// and is written with the next one; a reminder this book added stays until the file's record
// says it was settled, so deleting the data folder under the app loses none.
class ReminderBook {
  public:
    static constexpr std::string_view kFileName = "reminders.jsonl";
    static constexpr std::string_view kLegacyFileName = "reminders.tsv";
    static constexpr std::string_view kLockFileName = "reminders.lock";

    // `ops` stand in for the system calls of the file's reads and writes (tests make them fail).
    ReminderBook(std::filesystem::path file, Log& log, const files::Ops& ops = {});

    // Adds a reminder under a fresh id (one it already has is kept) and returns that id; a
    // reminder with an impossible time is refused (empty id, a log line).
    std::string add(Reminder reminder);
    // Reads the file again if it changed since the book last read or wrote it (its inode, size
    // or time changed), or writes what waits in memory; true when what is pending may have
    // changed.
    bool refresh();
    // The pending reminders as the book last saw them, in the file's order.
    const std::vector<Reminder>& pending() const { return view_.reminders; }
    // The pending reminders due at `now` (fire time <= now), oldest first. They stay pending
    // until settle() takes them out.
    std::vector<Reminder> due(double now) const;
    // The earliest fire time of the pending reminders later than `now`.
    std::optional<double> nextAfter(double now) const;
    // Takes the reminders with these ids out of the file and records them as settled at `now`;
    // false when that waits in memory for now.
    bool settle(const std::vector<std::string>& ids, double now);
    // due() and settle() in one, for a backend that shows each at once: removed before they are
    // shown, so a crash while showing loses a reminder rather than showing it twice.
    std::vector<Reminder> takeDue(double now);
    // Whether the file's record names `id` as settled.
    bool wasSettled(std::string_view id) const;
    const std::filesystem::path& file() const { return file_; }

    // The file's text: one JSON line per reminder, then one per settled id.
    static std::string format(const ReminderFile& content);
    // What a file's text holds; `dropped` counts the lines that are neither a reminder nor a
    // record of one. A reminder line without an id gets derivedId() of the line; of two lines
    // with one id, the first counts.
    static ReminderFile read(std::string_view text, int& dropped);
    // The reminders alone.
    static std::vector<Reminder> parse(std::string_view text, int& dropped);
    // The same for an earlier version's reminders.tsv, in either of its two forms: the window's
    // tab-separated lines (R, time, title, message, data, with \t \n \r \\ \xHH escapes) and the
    // browser's (R, time and three strings quoted as in the save file, separated by spaces).
    // Each gets derivedId() of its line.
    static std::vector<Reminder> parseLegacy(std::string_view text, int& dropped);

    // The id of a line that has none: "c" and the 16 lowercase hex digits of the 64-bit FNV-1a
    // hash of the line's bytes, without its line end and with blanks, tabs and carriage returns
    // at either end left out. Every program that reads the file (the service worker too) derives
    // the same id from the same line.
    static std::string derivedId(std::string_view line);
    // A new id: "r" and 16 lowercase hex digits from the system's random source.
    static std::string freshId();

    // The oldest reminders give way beyond this many, the oldest records beyond kMaxSettled.
    static constexpr std::size_t kMaxReminders = 256;
    static constexpr std::size_t kMaxSettled = 256;

  private:
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Loaded {
        Read,
        Missing,
        Unreadable,  // not now (a passing error, or no file of ours that could not be moved)
        Unusable,    // no file of ours, left where it is (a read that may not move it aside)
    };

    // One read-modify-write under the lock: reads the file (and the legacy one), applies what
    // waits in memory, writes the result when it differs. False when it could not.
    bool update();
    // Reads the file without the lock into `out`; `text` its bytes. Unusable files are moved
    // aside only when `mayMoveAside`.
    Loaded load(ReminderFile& out, std::string& text, int& dropped, bool mayMoveAside);
    void migrateLegacy(ReminderFile& content, bool& legacyRead, int& dropped);
    // What the file would hold with the changes waiting in memory applied to `onDisk`.
    ReminderFile merged(ReminderFile onDisk) const;
    Stamp stampNow() const;
    // Logs `line` unless it is the trouble logged last.
    void logTrouble(const std::string& line);

    std::filesystem::path file_;
    std::filesystem::path lockFile_;
    Log& log_;
    files::Ops ops_;
    ReminderFile disk_;               // what the file held when last read or written
    ReminderFile view_;               // disk_ with what waits in memory applied
    Stamp stamp_;                     // the file's when disk_ was read or written
    std::vector<Reminder> ownAdds_;   // added here and not yet recorded as settled
    std::vector<Settled> unsettled_;  // settled here and not yet written
    bool dirty_ = false;              // something waits in memory for the file
    std::string lastTrouble_;
};

// The person's switch "Reminders" as preferences.json has it now, read again whenever the file
// changed: off, nothing is shown; on, only the reminders that fell due after it was last turned
// on (the preference `remindersOnSince`), so that those which fell due while it was off are
// dropped, never shown late.
class ReminderSwitch {
  public:
    ReminderSwitch(std::filesystem::path dataDir, Log& log);
    // Whether `reminder`, due now, is to be shown (else it is dropped).
    bool wants(const Reminder& reminder);
    bool on();

  private:
    void look();

    std::filesystem::path dataDir_;
    Log& log_;
    prefs::Preferences chosen_;
    bool known_ = false;
    std::int64_t mtimeNs_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t size_ = -1;
};

// Reminders and the app's own notices over a ReminderBook. Scheduling adds to the book;
// fireDue() takes the due reminders out of it and hands each to show(), which is the
// backend's. What the person's switch does not want shown is dropped, never shown.
class ReminderNotifier : public Notifier, public Notices {
  public:
    ReminderNotifier(ReminderBook& book, Clock& clock, Log& log);

    void schedule(double fireTime, std::string_view title, std::string_view message,
                  std::string_view data) override;
    // Shows (and removes from the book) every reminder due now; called at start, for those that
    // fell due while the app was closed, and then about once a second.
    virtual void fireDue();

    // The log line that stands in for a reminder that could not be shown.
    static std::string notShownLine(const Reminder& reminder);

  protected:
    // Shows one due reminder, or logs notShownLine() when it cannot; may do so later.
    virtual void show(Reminder reminder) = 0;
    // Runs before the first reminder of the session is added (the browser asks for permission).
    virtual void firstScheduled() {}
    // Runs after a reminder was added.
    virtual void added() {}
    // Reads the book again, drops (with a log line each) the due reminders the switch does not
    // want, and returns the due ones it wants, oldest first, still pending.
    std::vector<Reminder> dueToShow();

    ReminderBook& book_;
    Clock& clock_;
    Log& log_;
    ReminderSwitch switch_;

  private:
    bool scheduled_ = false;
};

}  // namespace vantor::shared
