/*
 * Keeps scheduled reminders, and records of those already dealt with, in one file of JSON lines
 * that several programs may change. A change waits in ownAdds_ or unsettled_ until update() takes
 * the lock, reads the file afresh, merges the waiting changes over it and replaces it if the text
 * differs. Queries use view_, the last known file content with those changes merged in, and
 * refresh() brings it up to date. ReminderNotifier takes what is due from the book, asks
 * ReminderSwitch which are wanted, and settles reminders before showing them.
 */
#include "platform/shared/reminders.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <unordered_set>

#include "base/quote.hpp"
#include "base/real_text.hpp"
#include "files/files.hpp"
#include "program/datetime.hpp"
#include "save/json.hpp"

namespace vantor::shared {

namespace {

using json::Json;

constexpr std::size_t kMaxFileBytes = 1u << 20;
// How long a change waits for another program's read-modify-write of the file (a few
// milliseconds as a rule), and how often a write that failed is tried again at once.
constexpr std::chrono::milliseconds kLockPatience{500};
// Counts the first try too, and all tries happen under one hold of the lock.
constexpr int kWriteAttempts = 3;
// Date-time values from year 100 to year 9999.
constexpr double kEarliest = -657434;
constexpr double kLatest = 2958466;

// The early end is included and the late one is not: 2958465.5 passes, 2958466 does not.
// Infinities and NaN are refused, so they never reach the sorting or the file.
bool possibleTime(double t) {
    return std::isfinite(t) && t >= kEarliest && t < kLatest;
}

// An id as the file may carry it: a short text of letters, digits, '-' and '_'.
bool possibleId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_';
    });
}

// Fills from the last digit backwards, four bits at a time, over a string of zeros, so the width
// is fixed: 255 gives "00000000000000ff".
std::string hex16(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return out;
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
    // The dump does the replacing and the parse undoes its quotes and escapes, so text that was
    // valid comes back unchanged.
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
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Blank lines are skipped without being counted as malformed. `take` therefore gets at
        // least one character that is not blank.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        if (!take(line)) ++dropped;
    }
    return dropped;
}

// [SECTION] The reminders.tsv of earlier versions, read once

int hexDigit(char c) {
    // Only lower-case digits are accepted; 'A' to 'F' give -1, which makes the caller refuse the
    // line.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescapeLegacy(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A raw control character is refused, since such a character has to come as an escape. The
        // cast matters: UTF-8 bytes from 0x80 up would be negative in a signed char and be refused
        // as well.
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
                // Both digits must lie within the text. For "\x1b" they are 1 and 11, giving 16 +
                // 11 = 27.
                if (i + 2 >= text.size()) return false;
                const int hi = hexDigit(text[i + 1]);
                const int lo = hexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>(hi * 16 + lo);
                // Steps onto the second digit; the loop's own increment then moves past it.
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
    // A tab inside a field is written as an escape, so each raw tab parts two fields. An empty
    // last field still counts: a line ending in a tab has an empty data field and can still reach
    // five.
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
    // A backslash takes the next character with it, so an escaped quote does not end the string:
    // in "a\"b" the scan goes from index 2 to 4 and stops at the quote at 5. A backslash at the
    // very end carries the index past the text, which counts as unclosed.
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
    // The space itself stays, because the loop expects one space before each of the three strings.
    line.remove_prefix(space);
    for (std::string* field : {&out.title, &out.message, &out.data}) {
        if (!line.starts_with(' ')) return false;
        line.remove_prefix(1);
        if (!takeQuoted(line, *field)) return false;
    }
    // Anything after the third string makes the line malformed.
    return line.empty();
}

bool parseLegacyLine(std::string_view line, Reminder& out) {
    const bool read =
        line.starts_with("R\t") ? parseTabbedLine(line, out) : parseQuotedLine(line, out);
    if (!read) return false;
    // An escape can spell a byte that is not valid UTF-8. Replacing it now makes the reminder in
    // memory equal to the one later read back from the new file.
    out.title = validUtf8(out.title);
    out.message = validUtf8(out.message);
    out.data = validUtf8(out.data);
    return true;
}

}  // namespace

// [SECTION] Ids

std::string ReminderBook::derivedId(std::string_view line) {
    // Blanks at the ends do not count: " ab\r" is hashed as "ab", so the id survives a change of
    // line endings.
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        line = {};
    else
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    // 64-bit FNV-1a: xor the byte in, then multiply, with the product wrapping at 64 bits. The
    // same line gives the same id in each program and on each reading, which lets a line without
    // an id be settled and recognised later.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : line) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return "c" + hex16(hash);
}

std::string ReminderBook::freshId() {
    std::random_device device;
    // Each call gives an unsigned int, widened to 64 bits before the shift so that the high half
    // is not lost. The "r" in front keeps these ids apart from derived ones, which start with "c".
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return "r" + hex16((high << 32) ^ low);
}

// [SECTION] The reminder file's text

std::string ReminderBook::format(const ReminderFile& content) {
    // update() compares this text with the file's to decide whether to write, so equal content
    // must give equal bytes: reminders first, then records, each in list order with the fields in
    // a fixed sequence.
    std::string out;
    for (const Reminder& r : content.reminders) {
        Json line = Json::object();
        line["id"] = r.id;
        line["fireTime"] = r.fireTime;
        line["title"] = r.title;
        line["message"] = r.message;
        line["data"] = r.data;
        out += dumped(line);
        out += '\n';
    }
    for (const Settled& s : content.settled) {
        Json line = Json::object();
        line["shown"] = s.id;
        line["at"] = s.at;
        out += dumped(line);
        out += '\n';
    }
    return out;
}

ReminderFile ReminderBook::read(std::string_view text, int& dropped) {
    ReminderFile out;
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> settledIds;
    // Returning false counts the line as malformed. A repeated id is not malformed: the first line
    // with it stays and later ones vanish without being counted.
    dropped = eachLine(text, [&](std::string_view line) {
        const Json j = parsed(line);
        if (j.is_discarded() || !j.is_object()) return false;
        // A "shown" key makes the line a record, whatever else it holds, so it is looked for
        // before the reminder's fields.
        if (const auto shown = j.find("shown"); shown != j.end()) {
            const auto at = j.find("at");
            // The type is tested before the value is taken, since taking a string or number from
            // another JSON type throws. The order of these conditions must stay.
            if (!shown->is_string() || !possibleId(shown->get_ref<const std::string&>()) ||
                at == j.end() || !at->is_number() || !possibleTime(at->get<double>())) {
                return false;
            }
            Settled s{shown->get<std::string>(), at->get<double>()};
            if (settledIds.insert(s.id).second) out.settled.push_back(std::move(s));
            return true;
        }
        const auto time = j.find("fireTime");
        const auto title = j.find("title");
        const auto message = j.find("message");
        const auto data = j.find("data");
        if (time == j.end() || !time->is_number() || title == j.end() || !title->is_string() ||
            message == j.end() || !message->is_string() || data == j.end() || !data->is_string()) {
            return false;
        }
        Reminder r{time->get<double>(),
                   title->get<std::string>(),
                   message->get<std::string>(),
                   data->get<std::string>(),
                   {}};
        if (!possibleTime(r.fireTime)) return false;
        // A missing or impossible id does not cost the reminder: it gets one derived from its
        // line.
        const auto id = j.find("id");
        if (id != j.end() && id->is_string() && possibleId(id->get_ref<const std::string&>())) {
            r.id = id->get<std::string>();
        } else {
            r.id = derivedId(line);
        }
        if (ids.insert(r.id).second) out.reminders.push_back(std::move(r));
        return true;
    });
    return out;
}

std::vector<Reminder> ReminderBook::parse(std::string_view text, int& dropped) {
    return read(text, dropped).reminders;
}

std::vector<Reminder> ReminderBook::parseLegacy(std::string_view text, int& dropped) {
    std::vector<Reminder> out;
    dropped = eachLine(text, [&](std::string_view line) {
        // A comment line, accepted so that it is not counted as malformed.
        if (line[0] == '#') return true;
        Reminder r;
        if (!parseLegacyLine(line, r)) return false;
        r.id = derivedId(line);
        out.push_back(std::move(r));
        return true;
    });
    return out;
}

// [SECTION] The book: every change one read-modify-write under the lock

ReminderBook::ReminderBook(std::filesystem::path file, Log& log, const files::Ops& ops)
    : file_(std::move(file)),
      lockFile_(file_.parent_path() / std::string(kLockFileName)),
      log_(log),
      ops_(ops) {
    std::string text;
    int dropped = 0;
    // No lock is held yet, so this load only looks. Moving an unusable file aside is left to
    // update(), which does it under the lock.
    const Loaded loaded = load(disk_, text, dropped, false);
    const std::filesystem::path legacy = file_.parent_path() / std::string(kLegacyFileName);
    // Any state but Missing counts, so an old file that is unusable or unreadable for now also
    // leads to an update.
    const bool legacyThere =
        files::find(legacy, kMaxFileBytes, ops_).state != files::Found::State::Missing;
    stamp_ = stampNow();
    view_ = merged(disk_);
    // What needs writing is written now: junk dropped, an old file moved over, a file that is
    // no file of ours moved aside.
    if (dropped > 0 || legacyThere || loaded == Loaded::Unusable ||
        disk_.reminders.size() > kMaxReminders || disk_.settled.size() > kMaxSettled) {
        dirty_ = true;
        update();
    } else if (loaded == Loaded::Unreadable) {
        // Writing now would meet the same trouble, so the next refresh() or change tries again.
        dirty_ = true;
    }
}

// Reads the file into `out` and its exact text into `text`, which update() compares with what it
// would write. Unreadable and Unusable leave `out` untouched. A file moved aside is reported as
// Missing, with empty content, so the caller starts a new one.
ReminderBook::Loaded ReminderBook::load(ReminderFile& out, std::string& text, int& dropped,
                                        bool mayMoveAside) {
    dropped = 0;
    text.clear();
    files::Found found = files::find(file_, kMaxFileBytes, ops_);
    switch (found.state) {
        case files::Found::State::Missing:
            out = {};
            return Loaded::Missing;
        case files::Found::State::Transient:
            logTrouble("the reminder file could not be read (" + found.why +
                       "); new reminders wait until it can be");
            return Loaded::Unreadable;
        case files::Found::State::Unusable: {
            if (!mayMoveAside) return Loaded::Unusable;
            const files::SetAside aside = files::setAside(file_, ops_);
            if (!aside.moved) {
                logTrouble("the reminder file could not be used (" + found.why +
                           ") nor moved aside: " + aside.status.message());
                return Loaded::Unreadable;
            }
            log_.line("the reminder file could not be used (" + found.why + "): moved aside from " +
                      file_.string() + " to " + aside.to.string());
            out = {};
            return Loaded::Missing;
        }
        case files::Found::State::Read:
            break;
    }
    out = read(found.text, dropped);
    text = std::move(found.text);
    return Loaded::Read;
}

void ReminderBook::migrateLegacy(ReminderFile& content, bool& legacyRead, int& dropped) {
    legacyRead = false;
    const std::filesystem::path legacy = file_.parent_path() / std::string(kLegacyFileName);
    files::Found found = files::find(legacy, kMaxFileBytes, ops_);
    if (found.state == files::Found::State::Missing ||
        found.state == files::Found::State::Transient) {
        return;  // nothing to migrate, or it waits for the next change
    }
    if (found.state == files::Found::State::Unusable) {
        const files::SetAside aside = files::setAside(legacy, ops_);
        if (aside.moved) {
            log_.line("the old reminder file could not be used (" + found.why +
                      "): moved aside from " + legacy.string() + " to " + aside.to.string());
        }
        return;
    }
    // Tells update() that it may delete the old file, which it does only once the reminders stand
    // in the new one.
    legacyRead = true;
    int bad = 0;
    for (Reminder& r : parseLegacy(found.text, bad)) {
        // A crash after the new file was written but before the old one was deleted brings the
        // same lines here again. Their derived ids are the same, so those already present or
        // already settled are passed over, as are repeats within the old file.
        const auto sameId = [&r](const auto& other) { return other.id == r.id; };
        if (std::none_of(content.reminders.begin(), content.reminders.end(), sameId) &&
            std::none_of(content.settled.begin(), content.settled.end(), sameId)) {
            content.reminders.push_back(std::move(r));
        }
    }
    dropped += bad;
}

// Lays this book's waiting changes over a copy of the file's content. Settled reminders go out
// first and their records go in before own additions are considered. Otherwise a reminder settled
// here, or by another program, would be put back from ownAdds_.
ReminderFile ReminderBook::merged(ReminderFile onDisk) const {
    ReminderFile& out = onDisk;
    const auto settledHere = [this](const std::string& id) {
        return std::any_of(unsettled_.begin(), unsettled_.end(),
                           [&id](const Settled& s) { return s.id == id; });
    };
    std::erase_if(out.reminders, [&](const Reminder& r) { return settledHere(r.id); });
    for (const Settled& s : unsettled_) {
        if (std::none_of(out.settled.begin(), out.settled.end(),
                         [&s](const Settled& t) { return t.id == s.id; })) {
            out.settled.push_back(s);
        }
    }
    for (const Reminder& r : ownAdds_) {
        const auto sameId = [&r](const auto& other) { return other.id == r.id; };
        if (std::none_of(out.reminders.begin(), out.reminders.end(), sameId) &&
            std::none_of(out.settled.begin(), out.settled.end(), sameId)) {
            out.reminders.push_back(r);
        }
    }
    // The front holds the earliest added, not the earliest due, and it is dropped first: two over
    // the limit loses the first two in the list.
    if (out.reminders.size() > kMaxReminders) {
        out.reminders.erase(out.reminders.begin(),
                            out.reminders.end() - static_cast<std::ptrdiff_t>(kMaxReminders));
    }
    if (out.settled.size() > kMaxSettled) {
        out.settled.erase(out.settled.begin(),
                          out.settled.end() - static_cast<std::ptrdiff_t>(kMaxSettled));
    }
    return out;
}

// Brings file and memory together, and returns true once the file holds the waiting changes. On
// each failure dirty_ stays set, so refresh() tries again, and view_ still includes the changes,
// so this program acts on them meanwhile. The lock is held until the function returns, over
// reading and writing alike; without that, another program's change between the two would be lost.
bool ReminderBook::update() {
    const files::FileLock lock = files::FileLock::take(lockFile_, kLockPatience);
    if (lock.outcome() == files::FileLock::Outcome::Busy) {
        logTrouble("the reminder file is being changed by another program; the change waits");
        view_ = merged(disk_);
        return false;
    }
    // Unavailable (a folder that cannot be written): nothing can be written there either, and
    // the write below says so.
    for (int attempt = 1;; ++attempt) {
        // Each try reads and merges anew, so it builds on what is at the path at that moment.
        ReminderFile onDisk;
        std::string text;
        int dropped = 0;
        if (load(onDisk, text, dropped, true) == Loaded::Unreadable) {
            view_ = merged(disk_);
            return false;
        }
        bool legacyRead = false;
        migrateLegacy(onDisk, legacyRead, dropped);
        ReminderFile next = merged(onDisk);
        const std::string out = format(next);
        // Text that is already right is not written again, but the cleaning up below still
        // happens.
        if (out != text) {
            files::Found target = files::replacementTarget(file_);
            if (target.state == files::Found::State::Transient) {
                logTrouble("could not save the reminders: " + target.why);
                view_ = merged(disk_);
                return false;
            }
            const std::filesystem::path where =
                target.state == files::Found::State::Read ? target.target : file_;
            const files::Replaced saved = files::replaceFile(where, out, ops_);
            if (!saved.inPlace) {
                // Another program's start may have just removed the temporary as a crash's
                // leftover: try again before giving up.
                if (attempt < kWriteAttempts) continue;
                logTrouble("could not save the reminders: " + saved.status.message());
                // `onDisk` also holds what was read from the old file, so those reminders are in
                // the view although nothing could be written.
                disk_ = std::move(onDisk);
                view_ = merged(disk_);
                return false;
            }
            // The new file is in place although a later step failed, so this counts as saved and
            // is only logged.
            if (!saved.status) log_.line("saved the reminders, but " + saved.status.message());
        }
        if (dropped > 0) {
            log_.line("reminder file: " + std::to_string(dropped) + " malformed line(s) dropped");
        }
        if (legacyRead) {
            const std::filesystem::path legacy = file_.parent_path() / std::string(kLegacyFileName);
            if (const files::Removed gone = files::removeFile(legacy, ops_); !gone.status) {
                log_.line("the old reminder file " + legacy.string() + ": " +
                          gone.status.message());
            }
        }
        // What is in the file now no longer waits in memory.
        unsettled_.clear();
        // An own addition is remembered for as long as the file holds it, so that refresh() can
        // restore it if the file loses it. One that was settled or fell to the size limit is
        // forgotten here, or it would come back.
        std::erase_if(ownAdds_, [&next](const Reminder& r) {
            return std::none_of(next.reminders.begin(), next.reminders.end(),
                                [&r](const Reminder& k) { return k.id == r.id; });
        });
        disk_ = std::move(next);
        view_ = disk_;
        // Taken after the write, so that refresh() does not mistake this book's own change for
        // another program's.
        stamp_ = stampNow();
        dirty_ = false;
        // After a success the same trouble is news again and will be logged.
        lastTrouble_.clear();
        return true;
    }
}

// Returns whether the view may have changed. With changes still waiting it is true even if the
// update failed; otherwise an unchanged stamp spares reading the file.
bool ReminderBook::refresh() {
    if (dirty_) {
        update();
        return true;
    }
    const Stamp now = stampNow();
    if (now == stamp_) return false;
    ReminderFile onDisk;
    std::string text;
    int dropped = 0;
    const Loaded loaded = load(onDisk, text, dropped, false);
    // stamp_ keeps its old value, so the next call looks at the file again.
    if (loaded == Loaded::Unreadable || loaded == Loaded::Unusable) return false;
    // This stamp was taken before the load: a write that came in between gives a different one
    // next time and is then read.
    stamp_ = now;
    disk_ = std::move(onDisk);
    view_ = merged(disk_);
    // A reminder this book added that the file lost without a record of it (the data folder
    // deleted, say) is written back at once.
    if (view_.reminders.size() != disk_.reminders.size()) {
        dirty_ = true;
        update();
    }
    return true;
}

// A file that cannot be examined gives the empty stamp, which differs from that of any file found.
// The inode shows a replaced file even where size and time agree. The time is in nanoseconds: 2 s
// and 5 ns give 2000000005.
ReminderBook::Stamp ReminderBook::stampNow() const {
    struct stat st {};
    if (files::System(ops_).stat(file_.c_str(), &st) != 0) return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Returns the reminder's id, or an empty string for an impossible time. The id comes back even
// when the file could not be written, since the reminder then waits in memory and is already in
// the view. A possible id given by the caller is kept.
std::string ReminderBook::add(Reminder reminder) {
    if (!possibleTime(reminder.fireTime)) {
        log_.line("a reminder with an impossible time was not scheduled");
        return {};
    }
    reminder.title = validUtf8(reminder.title);
    reminder.message = validUtf8(reminder.message);
    reminder.data = validUtf8(reminder.data);
    if (!possibleId(reminder.id)) reminder.id = freshId();
    const std::string id = reminder.id;
    ownAdds_.push_back(std::move(reminder));
    // Bounds memory while the file cannot be written; the oldest addition goes first.
    if (ownAdds_.size() > kMaxReminders) ownAdds_.erase(ownAdds_.begin());
    dirty_ = true;
    update();
    return id;
}

// Works on the view as it stands, so callers refresh first to see other programs' changes. A
// reminder due exactly now is included, and those with equal times keep their order in the list.
std::vector<Reminder> ReminderBook::due(double now) const {
    std::vector<Reminder> out;
    for (const Reminder& r : view_.reminders)
        if (r.fireTime <= now) out.push_back(r);
    std::stable_sort(out.begin(), out.end(),
                     [](const Reminder& a, const Reminder& b) { return a.fireTime < b.fireTime; });
    return out;
}

// The earliest time strictly after `now`, complementing due(): with times 3, 5 and 4 and now 3,
// due() gives the first and this gives 4. Nothing when no later reminder exists.
std::optional<double> ReminderBook::nextAfter(double now) const {
    std::optional<double> next;
    for (const Reminder& r : view_.reminders)
        if (r.fireTime > now && (!next || r.fireTime < *next)) next = r.fireTime;
    return next;
}

// False means the records are not in the file yet. The reminders are out of this book's view all
// the same, so due() does not give them again.
bool ReminderBook::settle(const std::vector<std::string>& ids, double now) {
    if (ids.empty()) return true;
    for (const std::string& id : ids) unsettled_.push_back({id, now});
    dirty_ = true;
    return update();
}

std::vector<Reminder> ReminderBook::takeDue(double now) {
    refresh();
    // Copied out before settling, which removes them from the view. They are returned whether or
    // not the records could be written.
    std::vector<Reminder> taken = due(now);
    std::vector<std::string> ids;
    for (const Reminder& r : taken) ids.push_back(r.id);
    settle(ids, now);
    return taken;
}

// Knows only the records still kept: once the size limit has pushed one out, the answer for its id
// is false.
bool ReminderBook::wasSettled(std::string_view id) const {
    return std::any_of(view_.settled.begin(), view_.settled.end(),
                       [id](const Settled& s) { return s.id == id; });
}

// The same trouble comes back with each retry, so a line equal to the last one is not repeated.
void ReminderBook::logTrouble(const std::string& line) {
    if (line != lastTrouble_) log_.line(line);
    lastTrouble_ = line;
}

// [SECTION] The person's switch

ReminderSwitch::ReminderSwitch(std::filesystem::path dataDir, Log& log)
    : dataDir_(std::move(dataDir)), log_(log) {}

void ReminderSwitch::look() {
    struct stat st {};
    const std::filesystem::path file = dataDir_ / std::string(prefs::kFileName);
    const bool exists = ::stat(file.c_str(), &st) == 0;
    const std::int64_t mtime =
        exists ? static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec
               : 0;
    const std::uint64_t inode = exists ? static_cast<std::uint64_t>(st.st_ino) : 0;
    // -1 tells a missing file from an empty one, whose size is 0.
    const std::int64_t size = exists ? static_cast<std::int64_t>(st.st_size) : -1;
    // The first call always reads. Later ones read again only when time, inode or size differs,
    // which keeps on() and wants() cheap enough to ask for each reminder.
    if (known_ && mtime == mtimeNs_ && inode == inode_ && size == size_) return;
    known_ = true;
    // Noted from before the read, so a change made during it is noticed at the next look.
    mtimeNs_ = mtime;
    inode_ = inode;
    size_ = size;
    chosen_ = prefs::read(dataDir_, [this](std::string_view line) { log_.line(line); });
}

bool ReminderSwitch::on() {
    look();
    return chosen_.reminders;
}

// Being on is not enough: a reminder that fell due while the switch was off stays unwanted after
// it is turned on. With remindersOnSince at 100, one due at 99.5 is refused and one due at 100 is
// wanted.
bool ReminderSwitch::wants(const Reminder& reminder) {
    look();
    return chosen_.reminders && !(reminder.fireTime < chosen_.remindersOnSince);
}

// [SECTION] Reminders shown through the backend

ReminderNotifier::ReminderNotifier(ReminderBook& book, Clock& clock, Log& log)
    : book_(book), clock_(clock), log_(log), switch_(book.file().parent_path(), log) {}

void ReminderNotifier::schedule(double fireTime, std::string_view title, std::string_view message,
                                std::string_view data) {
    // firstScheduled() runs once for this notifier, before its first reminder goes into the book;
    // added() comes after the book was changed.
    if (!scheduled_) {
        scheduled_ = true;
        firstScheduled();
    }
    book_.add(Reminder{fireTime, std::string(title), std::string(message), std::string(data), {}});
    added();
}

// Returns the due reminders the person wants and leaves settling them to the caller. Unwanted ones
// are settled here, so that they neither come up at each call nor appear once the switch is on
// again.
std::vector<Reminder> ReminderNotifier::dueToShow() {
    book_.refresh();
    const double now = clock_.now();
    std::vector<Reminder> wanted;
    std::vector<std::string> dropped;
    for (Reminder& r : book_.due(now)) {
        if (switch_.wants(r)) {
            wanted.push_back(std::move(r));
        } else {
            log_.line(notShownLine(r) + " (not shown: reminders were off)");
            dropped.push_back(r.id);
        }
    }
    book_.settle(dropped, now);
    return wanted;
}

void ReminderNotifier::fireDue() {
    std::vector<Reminder> due = dueToShow();
    std::vector<std::string> ids;
    // The ids are gathered first because show() is given each reminder by move.
    for (const Reminder& r : due) ids.push_back(r.id);
    // Out of the book before they are shown: a crash while showing loses a reminder rather
    // than showing it twice.
    book_.settle(ids, clock_.now());
    for (Reminder& r : due) show(std::move(r));
}

std::string ReminderNotifier::notShownLine(const Reminder& r) {
    return "reminder due " + program::isoText(r.fireTime) + ": " + r.title + " - " + r.message;
}

}  // namespace vantor::shared
