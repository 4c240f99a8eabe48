#include "save/merge.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "program/datetime.hpp"
#include "save/save_file.hpp"

namespace vantor::save {

namespace {

using DateKey = std::tuple<int, int, int>;  // year, month, day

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

double sumOf(const std::vector<LoggedDay>& log) {
    double sum = 0;
    for (const LoggedDay& day : log) sum += day.pushUps;
    return sum;
}

// What a file counts beyond its log: the sets of days never finished.
double outsideLog(const IniDocument& doc, const std::vector<LoggedDay>& log) {
    return std::max(0.0, realOr(doc, kTotal, kTotalDefault) - sumOf(log));
}

// The date of the last training day that has one.
std::optional<DateKey> lastDate(const std::vector<LoggedDay>& log) {
    for (auto day = log.rbegin(); day != log.rend(); ++day) {
        if (auto date = dateOf(day->date)) return date;
    }
    return std::nullopt;
}

// True when `a` is the file whose settings the merge keeps.
bool leads(const IniDocument& a, const std::vector<LoggedDay>& logA, const IniDocument& b,
           const std::vector<LoggedDay>& logB) {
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

using Tally = std::map<std::pair<std::string, double>, std::size_t>;

Tally tallyOf(const std::vector<LoggedDay>& log) {
    Tally tally;
    for (const LoggedDay& day : log) ++tally[{day.date, day.pushUps}];
    return tally;
}

bool includes(const Tally& whole, const Tally& part) {
    for (const auto& [day, count] : part) {
        const auto found = whole.find(day);
        if (found == whole.end() || found->second < count) return false;
    }
    return true;
}

std::vector<LoggedDay> mergedLog(const std::vector<LoggedDay>& lead,
                                 const std::vector<LoggedDay>& other) {
    Tally leadTally = tallyOf(lead);
    const Tally otherTally = tallyOf(other);
    if (includes(leadTally, otherTally)) return lead;
    if (includes(otherTally, leadTally)) return other;
    std::vector<LoggedDay> log = lead;
    for (const LoggedDay& day : other) {
        auto found = leadTally.find({day.date, day.pushUps});
        if (found != leadTally.end() && found->second > 0) {
            --found->second;  // the same day, already in from the leading file
        } else {
            log.push_back(day);
        }
    }
    // Undated days first; days of one date keep the order they came in.
    std::stable_sort(log.begin(), log.end(), [](const LoggedDay& x, const LoggedDay& y) {
        return dateOf(x.date) < dateOf(y.date);
    });
    return log;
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

}  // namespace

std::vector<LoggedDay> readLog(const IniDocument& save) {
    const double day = realOr(save, kDay, kDayDefault);
    // A document cannot hold more keys than this, so a larger "Day" names defaults only.
    const double cap = static_cast<double>(IniDocument::kMaxParsedEntries);
    const std::size_t count =
        day > 0 ? static_cast<std::size_t>(std::min(std::floor(day), cap)) : 0;
    std::vector<LoggedDay> log;
    log.reserve(count);
    for (std::size_t ordinal = 0; ordinal < count; ++ordinal) {
        const std::string key = logKey(static_cast<double>(ordinal));
        const std::string* date = save.findString(kDate, key);
        const double* pushUps = save.findReal(kDailytotal, key);
        log.push_back(
            {date ? *date : std::string(kDateDefault), pushUps ? *pushUps : kDailytotalDefault});
    }
    return log;
}

IniDocument merge(const IniDocument& a, const IniDocument& b) {
    const std::vector<LoggedDay> logA = readLog(a), logB = readLog(b);
    const bool aLeads = leads(a, logA, b, logB);
    const IniDocument& lead = aLeads ? a : b;
    const IniDocument& other = aLeads ? b : a;
    const std::vector<LoggedDay> log = mergedLog(aLeads ? logA : logB, aLeads ? logB : logA);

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
    return merged;
}

}  // namespace vantor::save
