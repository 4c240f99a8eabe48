/*
 * Splits a save text into views of its sections in one forward walk, and checks a log's two
 * sections byte by byte without building a document. The section bodies that sectionsOf returns
 * are views into the caller's text, which must outlive them; strictLog takes such bodies, and
 * linesAfter cuts lines off their front. runsOf and lineOf turn a run-length line into a list and
 * back. The checking functions give nullopt at the first byte that doesn't fit, never a partial
 * result.
 */
#include "sync/layout.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace vantor::sync::layout {

namespace {

// The header line's name when `line` is "[name]".
std::optional<std::string_view> headerName(std::string_view line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return line.substr(1, line.size() - 2);
}

}  // namespace

// Where the next line that starts with "[" begins, from `from` on (a line start); the text's
// size when there is none. A log line holds no "[", so this looks at headers alone.
std::size_t nextHeader(std::string_view text, std::size_t from) {
    // A "[" in the middle of a line is passed over: in "a=[\n[Date]\n" the search from 0 finds
    // index 2, resumes at 3 and returns 4.
    while (from < text.size()) {
        const void* found = std::memchr(text.data() + from, '[', text.size() - from);
        if (found == nullptr) return text.size();
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (at == 0 || text[at - 1] == '\n') return at;
        from = at + 1;
    }
    return text.size();
}

std::optional<Sections> sectionsOf(std::string_view text) {
    if (text.empty()) return Sections{};
    if (std::memchr(text.data(), '\r', text.size()) != nullptr ||
        std::memchr(text.data(), '\0', text.size()) != nullptr)
        return std::nullopt;
    Sections sections;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;  // the store ends every line
        const auto name = headerName(text.substr(at, end - at));
        if (!name) return std::nullopt;  // a line before the first header, or junk at a start
        const std::size_t next = nextHeader(text, end + 1);
        // The lines under the header are not checked here; strictLog does that for the two log
        // sections. A header that ends the text gets an empty view, since next then equals end +
        // 1.
        const std::string_view lines = text.substr(end + 1, next - (end + 1));
        std::string_view* slot = nullptr;
        bool* seen = nullptr;
        if (*name == "save1") {
            slot = &sections.save1;
            seen = &sections.hasSave1;
            sections.save1End = next;
        } else if (*name == "Sync") {
            slot = &sections.sync;
            seen = &sections.hasSync;
            sections.syncBegin = at;
            sections.syncEnd = next;
        } else if (*name == "Date") {
            slot = &sections.date;
            seen = &sections.hasDate;
        } else if (*name == "Dailytotal") {
            slot = &sections.dailytotal;
            seen = &sections.hasDailytotal;
        } else {
            return std::nullopt;
        }
        // The flag finds a repeat even when the first section had no lines and left its view
        // empty.
        if (*seen) return std::nullopt;
        *seen = true;
        *slot = lines;
        at = next;
    }
    return sections;
}

std::optional<Log> strictLog(std::string_view date, std::string_view dailytotal,
                             std::size_t first) {
    // The key expected next, as text, counted up in place.
    char key[24] = {'0'};
    std::size_t keyLength = 1;
    const auto startKey = [&] {
        const std::string text = std::to_string(first);
        std::memcpy(key, text.data(), text.size());
        keyLength = text.size();
    };
    startKey();
    const auto nextKey = [&] {
        // Trailing nines turn to zeros, then the digit before them goes up: "199" becomes "200".
        // When all were nines the key grows by a digit: "99" becomes "00", then "100".
        std::size_t i = keyLength;
        while (i > 0 && key[i - 1] == '9') key[--i] = '0';
        if (i == 0) {
            std::memmove(key + 1, key, keyLength);
            key[0] = '1';
            ++keyLength;
        } else {
            ++key[i - 1];
        }
    };
    std::size_t days = 0;
    const char* p = date.data();
    const char* end = p + date.size();
    while (p < end) {
        // The shortest rest of a line is =, two quotes and the line end, hence 4; testing the
        // length first keeps the reads below inside the section.
        if (static_cast<std::size_t>(end - p) < keyLength + 4 ||
            std::memcmp(p, key, keyLength) != 0 || p[keyLength] != '=' || p[keyLength + 1] != '"')
            return std::nullopt;
        p += keyLength + 2;
        const char* close = static_cast<const char*>(std::memchr(p, '"', end - p));
        // The first quote after the opening one must end the line, so a date with a quote inside
        // it is refused.
        if (close == nullptr || close + 1 >= end || close[1] != '\n') return std::nullopt;
        if (std::memchr(p, '\\', close - p) != nullptr) return std::nullopt;
        // A text with a line end in it could not be written unescaped.
        p = close + 2;
        ++days;
        nextKey();
    }
    startKey();
    double total = 0;
    long most = 0;
    std::size_t counted = 0;
    p = dailytotal.data();
    end = p + dailytotal.size();
    while (p < end) {
        if (static_cast<std::size_t>(end - p) < keyLength + 3 ||
            std::memcmp(p, key, keyLength) != 0 || p[keyLength] != '=')
            return std::nullopt;
        p += keyLength + 1;
        // Seven digits at most keep this within a 32-bit long; an eighth stops the loop where a
        // line end is required, so the log is refused.
        long value = 0;
        const char* digits = p;
        while (p < end && *p >= '0' && *p <= '9' && p - digits < 7)
            value = value * 10 + (*p++ - '0');
        // A whole number as the store writes it: no sign, no leading zero, no fraction.
        if (p == digits || p >= end || *p != '\n' || (*digits == '0' && p - digits > 1))
            return std::nullopt;
        most = std::max(most, value);
        ++p;
        total += static_cast<double>(value);
        ++counted;
        nextKey();
    }
    // Both sections counted up from the same first key, so equal counts mean equal keys. Two empty
    // sections pass as a log of 0 days.
    if (counted != days) return std::nullopt;
    return Log{days, total, static_cast<double>(most)};
}

std::string_view linesAfter(std::string_view lines, std::size_t skip) {
    std::size_t at = 0;
    // Skipping more lines than there are leaves at on the size, which gives an empty view.
    for (std::size_t i = 0; i < skip && at < lines.size(); ++i) {
        const std::size_t end = lines.find('\n', at);
        if (end == std::string_view::npos) return {};
        at = end + 1;
    }
    return lines.substr(at);
}

std::optional<std::vector<Run>> runsOf(std::string_view line) {
    std::vector<Run> runs;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view token = line.substr(at, end - at);
        at = end + 1;
        if (token.empty()) continue;
        // The last star splits the token, so a device name may hold one itself: "x*y*3" is device
        // "x*y" with count 3.
        const std::size_t star = token.rfind('*');
        if (star == std::string_view::npos || star == 0 || star + 1 == token.size() ||
            token.size() - star - 1 > 7)
            return std::nullopt;
        std::size_t count = 0;
        for (const char c : token.substr(star + 1)) {
            if (c < '0' || c > '9') return std::nullopt;
            count = count * 10 + static_cast<std::size_t>(c - '0');
        }
        if (count == 0) return std::nullopt;
        const std::string_view device = token.substr(0, star);
        // "a*2 a*3 b*1" becomes a with 5 and b with 1.
        if (!runs.empty() && runs.back().device == device)
            runs.back().count += count;
        else
            runs.push_back({std::string(device), count});
    }
    return runs;
}

// Reads back through runsOf as the same runs only if neighbours differ, and names are not empty
// and hold no space; none of this is checked here.
std::string lineOf(const std::vector<Run>& runs) {
    std::string line;
    for (const Run& run : runs) {
        if (!line.empty()) line.push_back(' ');
        line += run.device;
        line.push_back('*');
        line += std::to_string(run.count);
    }
    return line;
}

}  // namespace vantor::sync::layout
