#include "save/merge.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "program/datetime.hpp"
#include "save/save_file.hpp"

namespace vantor::save {

namespace {

using DateKey = std::tuple<int, int, int>;  // year, month, day

// A day of the log with the device that logged it (empty: not known).
struct TaggedDay : LoggedDay {
    std::string device;
};

// The date a log's date text names (program::parseDateText, the one reader of it); "None" and
// every text that is no real date name none.
std::optional<DateKey> dateOf(std::string_view text) {
    const std::optional<program::CivilDate> date = program::parseDateText(text);
    if (!date) return std::nullopt;
    return DateKey{date->year, date->month, date->day};
}

double realOr(const IniDocument& doc, std::string_view key, double fallback) {
    const double* value = doc.findReal(kSave1, key);
    return value ? *value : fallback;
}

double sumOf(const std::vector<TaggedDay>& log) {
    double sum = 0;
    for (const TaggedDay& day : log) sum += day.pushUps;
    return sum;
}

// What a file counts beyond its log: the sets of days never finished.
double outsideLog(const IniDocument& doc, const std::vector<TaggedDay>& log) {
    return std::max(0.0, realOr(doc, kTotal, kTotalDefault) - sumOf(log));
}

// The date of the last training day that has one.
std::optional<DateKey> lastDate(const std::vector<TaggedDay>& log) {
    for (auto day = log.rbegin(); day != log.rend(); ++day) {
        if (auto date = dateOf(day->date)) return date;
    }
    return std::nullopt;
}

// True when `a` is the file whose settings the merge keeps.
bool leads(const IniDocument& a, const std::vector<TaggedDay>& logA, const IniDocument& b,
           const std::vector<TaggedDay>& logB) {
    const auto lastA = lastDate(logA), lastB = lastDate(logB);
    if (lastA != lastB) return lastA > lastB;  // no date sorts first
    if (logA.size() != logB.size()) return logA.size() > logB.size();
    const double* nextA = a.findReal(kSave1, kNextworkout);
    const double* nextB = b.findReal(kSave1, kNextworkout);
    if ((nextA != nullptr) != (nextB != nullptr)) return nextA != nullptr;
    if (nextA && *nextA != *nextB) return *nextA > *nextB;
    const double totalA = realOr(a, kTotal, kTotalDefault),
                 totalB = realOr(b, kTotal, kTotalDefault);
    if (totalA != totalB) return totalA > totalB;
    // Before the first training day a file holds settings only; an empty history (no file yet)
    // must not win over them by its shorter text.
    const bool codeA = a.findReal(kSave1, kProgress) != nullptr,
               codeB = b.findReal(kSave1, kProgress) != nullptr;
    if (codeA != codeB) return codeA;
    return a.serialize() <= b.serialize();
}

// Matches the days of `other` with the leading file's: a day with a device matches a day of
// the same date, push-ups and device, else one alike whose device is not known; a day whose
// device is not known matches one alike of any device, those not known first. What is left
// of `other` joins the log; a day of the lead whose device was not known takes the device of
// the day it matched.
std::vector<TaggedDay> mergedLog(const std::vector<TaggedDay>& lead,
                                 const std::vector<TaggedDay>& other) {
    using Alike = std::pair<std::string_view, double>;  // date, push-ups
    // Positions of the lead's days not matched yet: by date, push-ups and device, and those
    // whose device is not known by date and push-ups alone.
    std::map<std::tuple<std::string_view, double, std::string_view>, std::vector<std::size_t>>
        tagged;
    std::map<Alike, std::vector<std::size_t>> unknown;
    std::map<Alike, std::size_t> taggedAlike;  // tagged days left, by date and push-ups
    for (std::size_t i = lead.size(); i-- > 0;) {
        const TaggedDay& day = lead[i];
        if (day.device.empty()) {
            unknown[{day.date, day.pushUps}].push_back(i);
        } else {
            tagged[{day.date, day.pushUps, day.device}].push_back(i);
            ++taggedAlike[{day.date, day.pushUps}];
        }
    }
    std::vector<TaggedDay> log = lead;
    std::vector<bool> matched(lead.size(), false);
    std::vector<TaggedDay> added;
    const auto take = [&](std::vector<std::size_t>& positions) {
        const std::size_t at = positions.back();
        positions.pop_back();
        matched[at] = true;
        return at;
    };
    for (const TaggedDay& day : other) {
        const Alike alike{day.date, day.pushUps};
        if (!day.device.empty()) {
            auto same = tagged.find({day.date, day.pushUps, day.device});
            if (same != tagged.end() && !same->second.empty()) {
                take(same->second);
                --taggedAlike[alike];
                continue;
            }
            auto loose = unknown.find(alike);
            if (loose != unknown.end() && !loose->second.empty()) {
                log[take(loose->second)].device = day.device;
                continue;
            }
        } else {
            auto loose = unknown.find(alike);
            if (loose != unknown.end() && !loose->second.empty()) {
                take(loose->second);
                continue;
            }
            // Any tagged day alike: the first device's in the order of the map.
            auto left = taggedAlike.find(alike);
            if (left != taggedAlike.end() && left->second > 0) {
                for (auto it = tagged.lower_bound({day.date, day.pushUps, std::string_view()});
                     it != tagged.end() && std::get<0>(it->first) == day.date &&
                     std::get<1>(it->first) == day.pushUps;
                     ++it) {
                    if (it->second.empty()) continue;
                    take(it->second);
                    --left->second;
                    break;
                }
                continue;
            }
        }
        added.push_back(day);
    }
    if (added.empty()) return log;
    if (std::find(matched.begin(), matched.end(), false) == matched.end()) {
        // Every day of the lead is in `other`, which has more: its log as it stands, with the
        // devices it knows.
        return other;
    }
    for (TaggedDay& day : added) log.push_back(std::move(day));
    // Undated days first; days of one date keep the order they came in.
    std::stable_sort(log.begin(), log.end(), [](const TaggedDay& x, const TaggedDay& y) {
        return dateOf(x.date) < dateOf(y.date);
    });
    return log;
}

// The "Days" line of a log: runs of one device, "-" for a day whose device is not known.
std::string tagsOf(const std::vector<TaggedDay>& log) {
    std::string line;
    for (std::size_t i = 0; i < log.size();) {
        std::size_t end = i + 1;
        while (end < log.size() && log[end].device == log[i].device) ++end;
        if (!line.empty()) line.push_back(' ');
        line += log[i].device.empty() ? std::string("-") : log[i].device;
        line.push_back('*');
        line += std::to_string(end - i);
        i = end;
    }
    return line;
}

}  // namespace

bool isDeviceName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name == "-") return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

namespace {

// The devices of the first days of a log of `count` days, from its "Days" line; empty when the
// line is missing, malformed or longer than the log.
std::vector<std::string> devicesOf(const IniDocument& save, std::size_t count) {
    std::vector<std::string> devices;
    const std::string* line = save.findString(kSync, kDays);
    if (!line) return devices;
    std::size_t at = 0;
    while (at < line->size()) {
        std::size_t end = line->find(' ', at);
        if (end == std::string::npos) end = line->size();
        const std::string_view run(line->data() + at, end - at);
        at = end + 1;
        if (run.empty()) continue;
        const std::size_t star = run.rfind('*');
        if (star == std::string_view::npos) return {};
        const std::string_view name = run.substr(0, star);
        const std::string_view digits = run.substr(star + 1);
        if (digits.empty() || digits.size() > 7 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        const std::size_t n = std::stoul(std::string(digits));
        if (name != "-" && !isDeviceName(name)) return {};
        if (n == 0 || devices.size() + n > count) return {};
        devices.insert(devices.end(), n, name == "-" ? std::string() : std::string(name));
    }
    return devices;
}

// The text of `doc` with its log's sections emptied, each left in its place. A serialised
// document has one entry a line and a header is the only line that starts with "[".
std::string withoutLog(const IniDocument& doc) {
    const std::string text = doc.serialize();
    std::string kept;
    kept.reserve(text.size());
    bool inLog = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        if (line.front() == '[') {
            const std::string_view name = line.substr(1, line.find(']') - 1);
            inLog = name == kDate || name == kDailytotal;
            kept.append(line);
        } else if (!inLog) {
            kept.append(line);
        }
        start = end;
    }
    return kept;
}

void setIfChanged(IniDocument& doc, std::string_view key, double value) {
    const double* now = doc.findReal(kSave1, key);
    if (!now || *now != value) doc.setReal(kSave1, key, value);
}

std::vector<TaggedDay> readTaggedLog(const IniDocument& save);

}  // namespace

std::vector<LoggedDay> readLog(const IniDocument& save) {
    const double day = realOr(save, kDay, kDayDefault);
    // A document cannot hold more keys than this, so a larger "Day" names defaults only.
    const double cap = static_cast<double>(IniDocument::kMaxParsedEntries);
    const std::size_t count =
        day > 0 ? static_cast<std::size_t>(std::min(std::floor(day), cap)) : 0;
    std::vector<LoggedDay> log(count, {std::string(kDateDefault), kDailytotalDefault});
    // The two sections walked once each, rather than two lookups a day: a long log reads in
    // time linear in its length.
    save.visitSection(kDate, [&log](std::string_view key, const std::string* text, const double*) {
        if (const auto at = logOrdinal(key, log.size()); at && text) log[*at].date = *text;
    });
    save.visitSection(kDailytotal,
                      [&log](std::string_view key, const std::string*, const double* real) {
                          if (const auto at = logOrdinal(key, log.size()); at && real)
                              log[*at].pushUps = *real;
                      });
    return log;
}

namespace {

// The log with each day's device, from the "Days" line; days past what it covers have none.
std::vector<TaggedDay> readTaggedLog(const IniDocument& save) {
    const std::vector<LoggedDay> days = readLog(save);
    std::vector<std::string> devices = devicesOf(save, days.size());
    std::vector<TaggedDay> log(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        static_cast<LoggedDay&>(log[i]) = days[i];
        if (i < devices.size()) log[i].device = std::move(devices[i]);
    }
    return log;
}

}  // namespace

void tagOwnDays(IniDocument& save, std::string_view device) {
    if (!isDeviceName(device)) return;
    std::vector<TaggedDay> log = readTaggedLog(save);
    bool untold = false;
    for (TaggedDay& day : log) {
        if (!day.device.empty()) continue;
        untold = true;
    }
    if (!untold) return;
    const std::size_t covered = devicesOf(save, log.size()).size();
    if (covered == log.size()) return;  // every day covered already, some as not known
    for (std::size_t i = covered; i < log.size(); ++i) log[i].device = std::string(device);
    save.setString(kSync, kDays, tagsOf(log));
}

IniDocument merge(const IniDocument& a, const IniDocument& b) {
    const std::vector<TaggedDay> logA = readTaggedLog(a), logB = readTaggedLog(b);
    const bool aLeads = leads(a, logA, b, logB);
    const IniDocument& lead = aLeads ? a : b;
    const IniDocument& other = aLeads ? b : a;
    const std::vector<TaggedDay> log = mergedLog(aLeads ? logA : logB, aLeads ? logB : logA);

    IniDocument merged = IniDocument::parse(withoutLog(lead));
    // Never beyond what the save-file check takes, and never an infinity or NaN: files read
    // before the check had bounds may hold days of any size.
    double total = sumOf(log) + std::max(outsideLog(a, logA), outsideLog(b, logB));
    if (!(total <= kMaxTotal)) total = kMaxTotal;
    if (!(total >= 0)) total = 0;
    if (total != 0 || merged.findReal(kSave1, kTotal) || other.findReal(kSave1, kTotal))
        setIfChanged(merged, kTotal, total);
    const double days = static_cast<double>(log.size());
    if (days != 0 || merged.findReal(kSave1, kDay) || other.findReal(kSave1, kDay))
        setIfChanged(merged, kDay, days);
    if (const double* next = other.findReal(kSave1, kNextworkout)) {
        const double* mine = merged.findReal(kSave1, kNextworkout);
        if (!mine || *next > *mine) merged.setReal(kSave1, kNextworkout, *next);
    }
    for (std::size_t ordinal = 0; ordinal < log.size(); ++ordinal)
        merged.setString(kDate, logKey(static_cast<double>(ordinal)), log[ordinal].date);
    for (std::size_t ordinal = 0; ordinal < log.size(); ++ordinal)
        merged.setReal(kDailytotal, logKey(static_cast<double>(ordinal)), log[ordinal].pushUps);
    // The devices, where either file told its days apart.
    if (a.findString(kSync, kDays) || b.findString(kSync, kDays)) {
        const std::string tags = tagsOf(log);
        const std::string* now = merged.findString(kSync, kDays);
        if (!now || *now != tags) merged.setString(kSync, kDays, tags);
    }
    return merged;
}

}  // namespace vantor::save
