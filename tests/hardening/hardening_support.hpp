// Shared by the hardening tests: a strict reader of the save file as the app writes it, the
// invariants the app's own writes keep, and seeds that can be replaced from the environment.
#pragma once

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/real_text.hpp"
#include "program/workout.hpp"
#include "save/save_file.hpp"

namespace vantor::test {

// A seed for a randomised test: the value of environment variable `name` when it is set (to
// replay a printed failure), else `fallback`. Printed either way so that every run can be
// replayed.
inline std::uint64_t seedFrom(const char* name, std::uint64_t fallback) {
    std::uint64_t seed = fallback;
    if (const char* text = std::getenv(name)) seed = std::strtoull(text, nullptr, 10);
    std::cout << "[ seed     ] " << name << "=" << seed << std::endl;
    return seed;
}

// One value of the save file: a bare finite real or a double-quoted string.
struct SaveValue {
    bool quoted = false;
    double real = 0;
    std::string text;  // the decoded string
};

// The save file as the app writes it, read strictly: every line is "[section]" or "key=value"
// with a real in shortest form or a quoted string with \" \\ \r \n escapes; no section or key
// twice. Anything else, a torn tail included, is an error.
struct SaveText {
    std::map<std::string, std::map<std::string, SaveValue>, std::less<>> sections;
    std::string error;  // empty when the whole text is well formed

    bool ok() const { return error.empty(); }
    const std::map<std::string, SaveValue>* section(std::string_view name) const {
        auto it = sections.find(name);
        return it == sections.end() ? nullptr : &it->second;
    }
    const SaveValue* find(std::string_view sectionName, std::string_view key) const {
        const auto* s = section(sectionName);
        if (s == nullptr) return nullptr;
        auto it = s->find(std::string(key));
        return it == s->end() ? nullptr : &it->second;
    }
};

inline bool decodeQuoted(std::string_view raw, std::string& out) {
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return false;
    out.clear();
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') return false;
        if (c == '\\') {
            if (i + 2 >= raw.size()) return false;
            switch (raw[++i]) {
                case '"':
                    c = '"';
                    break;
                case '\\':
                    c = '\\';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 'n':
                    c = '\n';
                    break;
                default:
                    return false;
            }
        }
        out += c;
    }
    return true;
}

inline SaveText parseSaveText(std::string_view text) {
    SaveText out;
    std::map<std::string, SaveValue>* current = nullptr;
    std::size_t start = 0;
    int lineNo = 0;
    const auto fail = [&](std::string_view why, std::string_view line) {
        out.error = "line " + std::to_string(lineNo) + ": " + std::string(why) + ": \"" +
                    std::string(line.substr(0, 80)) + "\"";
        return out;
    };
    while (start < text.size()) {
        ++lineNo;
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return fail("no line end", text.substr(start));
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name(line.substr(1, line.size() - 2));
            if (out.sections.count(name) != 0) return fail("section repeated", line);
            current = &out.sections[name];
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) return fail("not key=value", line);
        if (current == nullptr) return fail("key before any section", line);
        const std::string key(line.substr(0, eq));
        const std::string_view raw = line.substr(eq + 1);
        SaveValue value;
        if (!raw.empty() && raw.front() == '"') {
            value.quoted = true;
            if (!decodeQuoted(raw, value.text)) return fail("bad string", line);
        } else {
            if (!base::parseReal(raw, value.real) || !std::isfinite(value.real))
                return fail("bad real", line);
        }
        if (!current->emplace(key, value).second) return fail("key repeated", line);
    }
    return out;
}

// "d/m/yyyy" with no leading zeros and a real calendar day, month and year.
inline bool isDateText(std::string_view s) {
    int parts[3] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t stop = i < 2 ? s.find('/', pos) : s.size();
        if (stop == std::string_view::npos || stop == pos || s[pos] == '0') return false;
        const auto res = std::from_chars(s.data() + pos, s.data() + stop, parts[i]);
        if (res.ec != std::errc{} || res.ptr != s.data() + stop) return false;
        pos = stop + 1;
    }
    return parts[0] >= 1 && parts[0] <= 31 && parts[1] >= 1 && parts[1] <= 12 && parts[2] >= 1900 &&
           parts[2] <= 9999;
}

// The invariants that hold while only the app writes the save file, checked snapshot by
// snapshot. A reset deletes the file; from then on it starts again from nothing.
class SaveInvariants {
  public:
    // `text` is the file's content, or nothing when there is no file. `restarted` says whether
    // the app restarted since the last snapshot (only the reset, which restarts, deletes the
    // file). Returns an empty string, or what is broken.
    std::string check(const std::optional<std::string>& text, bool restarted) {
        if (!text) {
            if (exists_ && !restarted) return "the save file vanished without a reset";
            *this = SaveInvariants{};
            return {};
        }
        exists_ = true;
        const SaveText file = parseSaveText(*text);
        if (!file.ok()) return "malformed save file: " + file.error;
        for (const auto& [name, keys] : file.sections) {
            if (name != save::kSave1 && name != save::kDate && name != save::kDailytotal)
                return "unknown section [" + name + "]";
            for (const auto& [key, value] : keys)
                if (value.quoted != (name == save::kDate))
                    return "[" + name + "] " + key + " has the wrong type";
        }
        const auto real = [&](std::string_view key) -> std::optional<double> {
            const SaveValue* v = file.find(save::kSave1, key);
            return v ? std::optional<double>(v->real) : std::nullopt;
        };
        if (auto first = real(save::kFirsttime); first && *first != 0)
            return "Firsttime is " + std::to_string(*first);
        if (firsttimeSeen_ && !real(save::kFirsttime)) return "Firsttime vanished";
        firsttimeSeen_ = real(save::kFirsttime).has_value();
        if (auto progress = real(save::kProgress); progress) {
            if (!program::isValidCode(*progress))
                return "Progress " + std::to_string(*progress) + " is not a valid code";
        } else if (progressSeen_) {
            return "Progress vanished";
        }
        progressSeen_ = progressSeen_ || real(save::kProgress).has_value();
        const double total = real(save::kTotal).value_or(0);
        const double day = real(save::kDay).value_or(0);
        if (total < total_) return "Total went down from " + std::to_string(total_);
        if (day < day_) return "Day went down from " + std::to_string(day_);
        if (day != std::floor(day) || day < 0) return "Day is not a count";
        total_ = total;
        day_ = day;

        for (std::string_view name : {save::kDate, save::kDailytotal}) {
            const auto* keys = file.section(name);
            const std::size_t n = keys ? keys->size() : 0;
            if (n != static_cast<std::size_t>(day))
                return "[" + std::string(name) + "] holds " + std::to_string(n) + " keys, Day is " +
                       std::to_string(day);
            for (double k = 0; k < day; ++k)
                if (!file.find(name, save::logKey(k)))
                    return "[" + std::string(name) + "] lacks key " + save::logKey(k);
        }
        for (double k = 0; k < day; ++k) {
            const std::string key = save::logKey(k);
            const SaveValue& date = *file.find(save::kDate, key);
            const SaveValue& count = *file.find(save::kDailytotal, key);
            if (!isDateText(date.text)) return "Date " + key + " is \"" + date.text + "\"";
            if (count.real <= 0 || count.real != std::floor(count.real))
                return "Dailytotal " + key + " is " + std::to_string(count.real);
            auto [it, fresh] = log_.try_emplace(key, date.text, count.real);
            if (!fresh && (it->second.first != date.text || it->second.second != count.real))
                return "log key " + key + " was rewritten";
        }
        return {};
    }

  private:
    bool exists_ = false;
    bool firsttimeSeen_ = false;
    bool progressSeen_ = false;
    double total_ = 0;
    double day_ = 0;
    std::map<std::string, std::pair<std::string, double>> log_;
};

// What stat() says of a file, to notice a change without reading it.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;

    static FileStamp of(const std::filesystem::path& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};
        return {true, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
};

}  // namespace vantor::test
