// The desktop's local notifications. Scheduled reminders wait in a small private file of the
// data folder, so they survive the app being closed; while the app runs, each due one is shown
// through the desktop's notification service (libnotify) once and then removed. Reminders that
// fell due while the app was closed are shown at the next launch.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.hpp"

namespace vantor::sdl {

struct Reminder {
    double fireTime = 0;  // a date-time value (local wall-clock time)
    std::string title;
    std::string message;
    std::string data;
    bool operator==(const Reminder&) const = default;
};

// The pending reminders and their file. Every change is written at once, crash-safely. Lines
// of the file that are not a well-formed reminder are dropped when it is read.
class ReminderBook {
  public:
    ReminderBook(std::filesystem::path file, Log& log);

    void add(Reminder reminder);
    // Removes and returns the reminders due at `now` (fire time <= now), oldest first.
    std::vector<Reminder> takeDue(double now);
    const std::vector<Reminder>& pending() const { return pending_; }

    static std::string format(const std::vector<Reminder>& reminders);
    // The well-formed reminders of a file's text; `dropped` counts the other lines.
    static std::vector<Reminder> parse(std::string_view text, int& dropped);

    // The oldest reminders give way beyond this many.
    static constexpr std::size_t kMaxReminders = 256;

  private:
    void save();

    std::filesystem::path file_;
    Log& log_;
    std::vector<Reminder> pending_;
};

}  // namespace vantor::sdl
