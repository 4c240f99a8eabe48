/*
 * Keeps pending reminders in memory and mirrors them in a text file with one tab-separated record
 * per line. The constructor loads the file, and add() and takeDue() change the list first and then
 * rewrite the whole file through save(). format() and parse() are inverses that rely on the
 * escaping helpers, so tabs and line breaks inside a text can't split a record. The list stays in
 * the order of adding; only takeDue() sorts, and only what it hands out.
 */
#include "platform/sdl/sdl_reminders.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "files/files.hpp"
#include "program/datetime.hpp"

namespace vantor::sdl {

namespace {

constexpr std::size_t kMaxFileBytes = 1u << 20;
constexpr std::string_view kHeader =
    "# Vantor reminders: R, fire time (days since 1899-12-30, local time), title, message, data\n";
// Date-time values from year 100 to year 9999.
constexpr double kEarliest = -657434;
// Exclusive, unlike kEarliest: 2958465.5, noon on the last day, is still accepted.
constexpr double kLatest = 2958466;

void escapeInto(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        // Unsigned, because where char is signed the bytes of UTF-8 letters would be negative and
        // pass for control characters below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u == 0x7f) {
            // Other control characters become two lowercase hex digits: 0x1b is written as \x1b,
            // from 0x1b >> 4 = 1 and 0x1b & 15 = 11.
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Accepts only what escapeInto() can write, plus hex forms of other bytes; a raw control
// character, an unknown escape or a cut-off one fails. On failure `out` holds the part decoded so
// far.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                // i stands on the 'x', so both digits must lie within the text: in \x1b, i is 1
                // and the last digit is at 3, of size 4.
                if (i + 2 >= text.size()) return false;
                const int hi = hexDigit(text[i + 1]);
                const int lo = hexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

bool parseLine(std::string_view line, Reminder& out) {
    // Empty fields count, so a reminder with no message or data still has five; an unescaped tab
    // would make a sixth and fail the line.
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() != 5 || fields[0] != "R") return false;
    const std::string_view time = fields[1];
    const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), out.fireTime);
    // The number must fill its field, so "45000x" fails. from_chars also reads "nan", which would
    // slip through both range comparisons, hence the isfinite test.
    if (ec != std::errc() || end != time.data() + time.size() || !std::isfinite(out.fireTime) ||
        out.fireTime < kEarliest || out.fireTime >= kLatest) {
        return false;
    }
    return unescape(fields[2], out.title) && unescape(fields[3], out.message) &&
           unescape(fields[4], out.data);
}

}  // namespace

ReminderBook::ReminderBook(std::filesystem::path file, Log& log)
    : file_(std::move(file)), log_(log) {
    files::removeStaleTemporaries(file_.parent_path());
    files::FileRead read = files::readWhole(file_, kMaxFileBytes);
    if (read.outcome != files::ReadOutcome::Read) {
        // A missing file is normal on a first start and isn't logged. An unreadable one is left as
        // it is until the next save replaces it.
        if (read.outcome != files::ReadOutcome::Missing)
            log_.line("the reminder file is unreadable; starting afresh");
        return;
    }
    int dropped = 0;
    pending_ = parse(read.text, dropped);
    if (pending_.size() > kMaxReminders) {
        // Entries are in order of adding, so trimming from the front keeps the latest.
        pending_.erase(pending_.begin(),
                       pending_.end() - static_cast<std::ptrdiff_t>(kMaxReminders));
    }
    if (dropped > 0) {
        log_.line("reminder file: " + std::to_string(dropped) + " malformed line(s) dropped");
        // Rewriting without the malformed lines keeps them from being reported again at the next
        // start.
        save();
    }
}

std::string ReminderBook::format(const std::vector<Reminder>& reminders) {
    std::string out(kHeader);
    for (const Reminder& r : reminders) {
        char number[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so fire times survive saving unchanged.
        const auto [end, ec] = std::to_chars(number, number + sizeof number, r.fireTime);
        if (ec != std::errc()) continue;
        out += "R\t";
        out.append(number, end);
        out += '\t';
        escapeInto(out, r.title);
        out += '\t';
        escapeInto(out, r.message);
        out += '\t';
        escapeInto(out, r.data);
        out += '\n';
    }
    return out;
}

std::vector<Reminder> ReminderBook::parse(std::string_view text, int& dropped) {
    std::vector<Reminder> out;
    dropped = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline is still parsed, and consuming the rest then ends the
        // loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line[0] == '#') continue;
        Reminder r;
        if (parseLine(line, r)) {
            out.push_back(std::move(r));
        } else {
            ++dropped;
        }
    }
    return out;
}

void ReminderBook::add(Reminder reminder) {
    if (!std::isfinite(reminder.fireTime) || reminder.fireTime < kEarliest ||
        reminder.fireTime >= kLatest) {
        log_.line("a reminder with an impossible time was not scheduled");
        return;
    }
    pending_.push_back(std::move(reminder));
    // When full, the entry added longest ago gives way, whatever its fire time.
    if (pending_.size() > kMaxReminders) pending_.erase(pending_.begin());
    save();
}

std::vector<Reminder> ReminderBook::takeDue(double now) {
    std::vector<Reminder> due;
    // Moves due entries to the back and keeps both groups in order; a time equal to `now` is due.
    // With times 5, 3, 9 and now 5, 9 stays and 5, 3 are taken, then sorted to 3, 5.
    auto keep = std::stable_partition(pending_.begin(), pending_.end(),
                                      [now](const Reminder& r) { return !(r.fireTime <= now); });
    due.assign(std::make_move_iterator(keep), std::make_move_iterator(pending_.end()));
    // Returning here avoids writing the file on calls that find nothing due.
    if (due.empty()) return due;
    pending_.erase(keep, pending_.end());
    std::stable_sort(due.begin(), due.end(),
                     [](const Reminder& a, const Reminder& b) { return a.fireTime < b.fireTime; });
    // Saved before they are shown: a crash while showing loses a reminder rather than
    // showing it twice.
    save();
    return due;
}

// A failed write is only logged: the list in memory stays, and the next save writes all of it
// again.
void ReminderBook::save() {
    if (const files::Replaced saved = files::replaceFile(file_, format(pending_)); !saved.status) {
        log_.line("could not save the reminders: " + saved.status.message());
    }
}

}  // namespace vantor::sdl
