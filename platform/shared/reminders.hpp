// The reminders of both real backends. Scheduled reminders wait in a small private file of the
// data folder (JSON Lines), so they survive the app being closed; while the app runs, each due
// one is shown once through the backend's notifications and removed. Reminders that fell due
// while the app was closed are shown at the next start. Only showing a notification is the
// backend's own (libnotify in the window, the Notification API in the browser).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.hpp"
#include "files/files.hpp"

namespace vantor::shared {

struct Reminder {
    double fireTime = 0;  // a date-time value (local wall-clock time)
    std::string title;
    std::string message;
    std::string data;
    bool operator==(const Reminder&) const = default;
};

// The pending reminders and their file, reminders.jsonl in the data folder: one JSON object a
// line, {"fireTime":..,"title":..,"message":..,"data":..}. Every change is written at once,
// crash-safely. Lines that are not a well-formed reminder are dropped when it is read; a text
// that is not UTF-8 has its bad bytes replaced by U+FFFD when the reminder is added. The
// reminders.tsv of earlier versions is read once: its reminders join the book, and it is
// removed once the new file holds them. What stands at the file's path but is no file of ours
// (a FIFO, a folder, a file that cannot be opened) is moved aside as the save store does it; a
// file that cannot be read for a passing reason is not written over, and new reminders wait in
// memory until it can be read.
class ReminderBook {
  public:
    static constexpr std::string_view kFileName = "reminders.jsonl";
    static constexpr std::string_view kLegacyFileName = "reminders.tsv";

    // `ops` stand in for the system calls of the file's reads and writes (tests make them fail).
    ReminderBook(std::filesystem::path file, Log& log, const files::Ops& ops = {});

    void add(Reminder reminder);
    // Removes and returns the reminders due at `now` (fire time <= now), oldest first.
    std::vector<Reminder> takeDue(double now);
    const std::vector<Reminder>& pending() const { return pending_; }

    // The file's text: one JSON line per reminder.
    static std::string format(const std::vector<Reminder>& reminders);
    // The well-formed reminders of a file's text; `dropped` counts the other lines.
    static std::vector<Reminder> parse(std::string_view text, int& dropped);
    // The same for an earlier version's reminders.tsv, in either of its two forms: the window's
    // tab-separated lines (R, time, title, message, data, with \t \n \r \\ \xHH escapes) and the
    // browser's (R, time and three strings quoted as in the save file, separated by spaces).
    static std::vector<Reminder> parseLegacy(std::string_view text, int& dropped);

    // The oldest reminders give way beyond this many.
    static constexpr std::size_t kMaxReminders = 256;

  private:
    // Reads the file into the book; false while it cannot be read.
    bool load(int& dropped);
    void migrateLegacy(int& dropped);
    // Writes the book; false when it is not in place.
    bool save();
    // Logs `line` unless it is the trouble logged last.
    void logTrouble(const std::string& line);

    std::filesystem::path file_;
    Log& log_;
    files::Ops ops_;
    std::vector<Reminder> pending_;
    bool loaded_ = false;  // the file was read, or there was none: a save may replace it
    std::string lastTrouble_;
};

// Reminders and the app's own notices over a ReminderBook. Scheduling adds to the book; fireDue()
// takes the due reminders out of it and hands each to show(), which is the backend's.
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

    ReminderBook& book_;
    Clock& clock_;
    Log& log_;

  private:
    bool scheduled_ = false;
};

}  // namespace vantor::shared
