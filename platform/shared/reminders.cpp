/*
 * Keeps a list of reminders in memory and mirrors it in a file of JSON lines. The constructor
 * loads that file, then merges an older text format into it; when add() and takeDue() change
 * pending_, they call save() afterwards, which rewrites the whole file. loaded_ ties these
 * together: while it is false the file's content is unknown, so save() goes through load() before
 * it writes. Both formats are split by eachLine(), which counts the lines its callback refuses.
 * The notifier sits on top, adding to the book and showing what takeDue() hands out.
 */
#include "platform/shared/reminders.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/quote.hpp"
#include "base/real_text.hpp"
#include "files/files.hpp"
#include "program/datetime.hpp"
#include "save/json.hpp"

namespace vantor::shared {

namespace {

using json::Json;

constexpr std::size_t kMaxFileBytes = 1u << 20;
// Date-time values from year 100 to year 9999.
constexpr double kEarliest = -657434;
constexpr double kLatest = 2958466;

bool possibleTime(double t) {
    // The upper end is exclusive: 2958465.5 passes, 2958466 does not. Infinities and NaN are
    // refused too, which keeps the comparisons in takeDue() meaningful and the time writable as a
    // JSON number.
    return std::isfinite(t) && t >= kEarliest && t < kLatest;
}

std::string dumped(const Json& value) {
    return json::dump(value);
}

// The JSON value of `text`, or a discarded one where it is not JSON.
Json parsed(std::string_view text) {
    return json::parse(text);
}

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD, as the file will
// hold it.
std::string validUtf8(std::string_view text) {
    // A round trip: dumping replaces the bad bytes, parsing gives the repaired string back. The
    // text in memory then equals what a later read of the file yields, which the duplicate check
    // in migrateLegacy() relies on.
    return parsed(dumped(Json(std::string(text)))).get<std::string>();
}

// Splits `text` into lines and hands each non-blank one to `take`, which says whether it was
// well formed; returns how many were not.
template <class Take>
int eachLine(std::string_view text, Take&& take) {
    int dropped = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Without a final newline the rest of the text is the last line, and it is still handed
        // over.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        if (!take(line)) ++dropped;
    }
    return dropped;
}

// [SECTION] The reminders.tsv of earlier versions, read once

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Capital digits are refused: \x4A is malformed where \x4a is 74.
    return -1;
}

bool unescapeLegacy(std::string_view text, std::string& out) {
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
                // i stands on the x and both digits must follow. In \x41 the digits 4 and 1 give 4
                // * 16 + 1 = 65, the letter A; in a text ending in \x4, i + 2 equals the size and
                // the line is refused.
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

// The window's form: "R", fire time, title, message, data, separated by tabs.
bool parseTabbedLine(std::string_view line, Reminder& out) {
    // Split before unescaping, so a tab written as \t inside a text does not count as a separator.
    // An empty text still makes a field: a line ending in a tab has an empty last one.
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() != 5 || fields[0] != "R") return false;
    if (!base::parseReal(fields[1], out.fireTime) || !possibleTime(out.fireTime)) return false;
    return unescapeLegacy(fields[2], out.title) && unescapeLegacy(fields[3], out.message) &&
           unescapeLegacy(fields[4], out.data);
}

// The quoted string at the start of `rest` (up to its closing quote), taken off it; false when
// there is none.
bool takeQuoted(std::string_view& rest, std::string& out) {
    if (rest.empty() || rest[0] != '"') return false;
    // A backslash steps over the byte after it, so an escaped quote does not end the string. A
    // backslash as the last byte carries i past the end, which the check after the loop refuses.
    std::size_t i = 1;
    while (i < rest.size() && rest[i] != '"') i += rest[i] == '\\' ? 2 : 1;
    if (i >= rest.size()) return false;
    if (!base::unquote(rest.substr(0, i + 1), out)) return false;
    rest.remove_prefix(i + 1);
    return true;
}

// The browser's form: R <fire time> "title" "message" "data".
bool parseQuotedLine(std::string_view line, Reminder& out) {
    if (!line.starts_with("R ")) return false;
    line.remove_prefix(2);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || !base::parseReal(line.substr(0, space), out.fireTime) ||
        !possibleTime(out.fireTime)) {
        return false;
    }
    // The space stays on the line, so the loop finds the same separator before all three strings.
    line.remove_prefix(space);
    for (std::string* field : {&out.title, &out.message, &out.data}) {
        if (!line.starts_with(' ')) return false;
        line.remove_prefix(1);
        if (!takeQuoted(line, *field)) return false;
    }
    return line.empty();
}

bool parseLegacyLine(std::string_view line, Reminder& out) {
    const bool read =
        line.starts_with("R\t") ? parseTabbedLine(line, out) : parseQuotedLine(line, out);
    if (!read) return false;
    out.title = validUtf8(out.title);
    out.message = validUtf8(out.message);
    out.data = validUtf8(out.data);
    return true;
}

}  // namespace

// [SECTION] The reminder file

std::string ReminderBook::format(const std::vector<Reminder>& reminders) {
    std::string out;
    for (const Reminder& r : reminders) {
        Json line = Json::object();
        line["fireTime"] = r.fireTime;
        line["title"] = r.title;
        line["message"] = r.message;
        line["data"] = r.data;
        out += dumped(line);
        out += '\n';
    }
    return out;
}

std::vector<Reminder> ReminderBook::parse(std::string_view text, int& dropped) {
    std::vector<Reminder> out;
    dropped = eachLine(text, [&](std::string_view line) {
        const Json j = parsed(line);
        if (j.is_discarded() || !j.is_object()) return false;
        const auto time = j.find("fireTime");
        const auto title = j.find("title");
        const auto message = j.find("message");
        const auto data = j.find("data");
        if (time == j.end() || !time->is_number() || title == j.end() || !title->is_string() ||
            message == j.end() || !message->is_string() || data == j.end() || !data->is_string()) {
            return false;
        }
        Reminder r{time->get<double>(), title->get<std::string>(), message->get<std::string>(),
                   data->get<std::string>()};
        if (!possibleTime(r.fireTime)) return false;
        out.push_back(std::move(r));
        return true;
    });
    return out;
}

std::vector<Reminder> ReminderBook::parseLegacy(std::string_view text, int& dropped) {
    std::vector<Reminder> out;
    dropped = eachLine(text, [&](std::string_view line) {
        // Comment lines are accepted without yielding a reminder, so they are not counted as
        // dropped. line[0] exists because eachLine() skips blank lines.
        if (line[0] == '#') return true;
        Reminder r;
        if (!parseLegacyLine(line, r)) return false;
        out.push_back(std::move(r));
        return true;
    });
    return out;
}

ReminderBook::ReminderBook(std::filesystem::path file, Log& log, const files::Ops& ops)
    : file_(std::move(file)), log_(log), ops_(ops) {
    int dropped = 0;
    // Migration waits for a successful load, because it compares the old reminders with those
    // already in the book and then rewrites the file. Both calls add to the same count.
    if (load(dropped)) migrateLegacy(dropped);
    // Entries at the front go first: of 300 reminders, the first 44 are erased and 256 stay.
    if (pending_.size() > kMaxReminders) {
        pending_.erase(pending_.begin(),
                       pending_.end() - static_cast<std::ptrdiff_t>(kMaxReminders));
    }
    if (dropped > 0) {
        log_.line("reminder file: " + std::to_string(dropped) + " malformed line(s) dropped");
        // A successful rewrite leaves the malformed lines out of the file, so the next start does
        // not report them again.
        save();
    }
}

bool ReminderBook::load(int& dropped) {
    files::Found found = files::find(file_, kMaxFileBytes, ops_);
    switch (found.state) {
        case files::Found::State::Missing:
            break;
        case files::Found::State::Transient:
            logTrouble("the reminder file could not be read (" + found.why +
                       "); new reminders wait until it can be");
            return false;
        case files::Found::State::Unusable: {
            const files::SetAside aside = files::setAside(file_, ops_);
            if (!aside.moved) {
                logTrouble("the reminder file could not be used (" + found.why +
                           ") nor moved aside: " + aside.status.message());
                return false;
            }
            log_.line("the reminder file could not be used (" + found.why + "): moved aside from " +
                      file_.string() + " to " + aside.to.string());
            break;
        }
        case files::Found::State::Read: {
            int bad = 0;
            std::vector<Reminder> read = parse(found.text, bad);
            dropped += bad;
            // Reminders added while the file could not be read come after the file's own.
            read.insert(read.end(), std::make_move_iterator(pending_.begin()),
                        std::make_move_iterator(pending_.end()));
            pending_ = std::move(read);
            break;
        }
    }
    loaded_ = true;
    // A later failure is news again, even with the same wording as the last one.
    lastTrouble_.clear();
    return true;
}

void ReminderBook::migrateLegacy(int& dropped) {
    const std::filesystem::path legacy = file_.parent_path() / std::string(kLegacyFileName);
    files::Found found = files::find(legacy, kMaxFileBytes, ops_);
    if (found.state == files::Found::State::Missing ||
        found.state == files::Found::State::Transient) {
        return;  // nothing to migrate, or it waits for the next launch
    }
    if (found.state == files::Found::State::Unusable) {
        const files::SetAside aside = files::setAside(legacy, ops_);
        if (aside.moved) {
            log_.line("the old reminder file could not be used (" + found.why +
                      "): moved aside from " + legacy.string() + " to " + aside.to.string());
        }
        return;
    }
    int bad = 0;
    for (Reminder& r : parseLegacy(found.text, bad)) {
        // If an earlier launch saved the new file but could not remove the old one, its reminders
        // turn up here a second time; equal ones are skipped.
        if (std::find(pending_.begin(), pending_.end(), r) == pending_.end()) {
            pending_.push_back(std::move(r));
        }
    }
    dropped += bad;
    // The old file goes only once the new one holds its reminders.
    if (save()) {
        if (const files::Removed gone = files::removeFile(legacy, ops_); !gone.status) {
            log_.line("the old reminder file " + legacy.string() + ": " + gone.status.message());
        }
    }
}

void ReminderBook::add(Reminder reminder) {
    if (!possibleTime(reminder.fireTime)) {
        log_.line("a reminder with an impossible time was not scheduled");
        return;
    }
    reminder.title = validUtf8(reminder.title);
    reminder.message = validUtf8(reminder.message);
    reminder.data = validUtf8(reminder.data);
    pending_.push_back(std::move(reminder));
    if (pending_.size() > kMaxReminders) pending_.erase(pending_.begin());
    // The result is not needed: after a failed save the reminder stays in pending_, and the next
    // save() tries to write the full list again.
    save();
}

std::vector<Reminder> ReminderBook::takeDue(double now) {
    std::vector<Reminder> due;
    // Moves the reminders still to come to the front in their old order and the due ones behind
    // them. With times 5, 2, 9, 3 and now = 5, the 9 stays pending, and 5, 2, 3 are sorted below
    // into 2, 3, 5.
    auto keep = std::stable_partition(pending_.begin(), pending_.end(),
                                      [now](const Reminder& r) { return !(r.fireTime <= now); });
    due.assign(std::make_move_iterator(keep), std::make_move_iterator(pending_.end()));
    // Nothing changed, so frequent polling does not rewrite the file.
    if (due.empty()) return due;
    pending_.erase(keep, pending_.end());
    std::stable_sort(due.begin(), due.end(),
                     [](const Reminder& a, const Reminder& b) { return a.fireTime < b.fireTime; });
    // Saved before they are shown: a crash while showing loses a reminder rather than
    // showing it twice.
    save();
    return due;
}

bool ReminderBook::save() {
    if (!loaded_) {
        // load() puts the file's own reminders in front of those in pending_, so the write below
        // keeps both.
        int dropped = 0;
        if (!load(dropped)) return false;  // what the file holds is not known: not written over
    }
    files::Found target = files::replacementTarget(file_);
    if (target.state == files::Found::State::Unusable) {
        int dropped = 0;
        // Cleared first, so that if load() fails the next save() starts with a load again instead
        // of writing.
        loaded_ = false;
        if (!load(dropped)) return false;  // sets it aside, or says why it cannot
        target.target = file_;
    } else if (target.state == files::Found::State::Transient) {
        log_.line("could not save the reminders: " + target.why);
        return false;
    }
    const files::Replaced saved = files::replaceFile(target.target, format(pending_), ops_);
    if (!saved.inPlace) {
        log_.line("could not save the reminders: " + saved.status.message());
    } else if (!saved.status) {
        log_.line("saved the reminders, but " + saved.status.message());
    }
    // True even when the status reports trouble, as long as the new text is in place;
    // migrateLegacy() removes the old file on the strength of this.
    return saved.inPlace;
}

void ReminderBook::logTrouble(const std::string& line) {
    // While the file stays unreadable, each save() tries load() again, so the same message would
    // otherwise be logged with each new reminder.
    if (line != lastTrouble_) log_.line(line);
    lastTrouble_ = line;
}

// [SECTION] Reminders shown through the backend

ReminderNotifier::ReminderNotifier(ReminderBook& book, Clock& clock, Log& log)
    : book_(book), clock_(clock), log_(log) {}

void ReminderNotifier::schedule(double fireTime, std::string_view title, std::string_view message,
                                std::string_view data) {
    if (!scheduled_) {
        scheduled_ = true;
        firstScheduled();
    }
    book_.add(Reminder{fireTime, std::string(title), std::string(message), std::string(data)});
}

void ReminderNotifier::fireDue() {
    // takeDue() returns a list of its own, already removed from the book, so a show() that
    // schedules a reminder does not disturb this loop.
    for (Reminder& r : book_.takeDue(clock_.now())) show(std::move(r));
}

std::string ReminderNotifier::notShownLine(const Reminder& r) {
    return "reminder due " + program::isoText(r.fireTime) + ": " + r.title + " - " + r.message;
}

}  // namespace vantor::shared
