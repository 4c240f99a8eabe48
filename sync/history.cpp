#include "sync/history.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "program/datetime.hpp"
#include "save/history_state.hpp"
#include "save/ini_document.hpp"
#include "save/merge.hpp"
#include "save/save_check.hpp"
#include "save/save_file.hpp"
#include "sync/generation.hpp"
#include "sync/layout.hpp"

namespace vantor::sync {

namespace {

// The entries of a text, each as its section's name and its line, sorted: what the document
// holds, with the order of sections and keys and the form of its line ends left out. Views into
// the text, so that comparing two files allocates only the two lists.
using Entry = std::pair<std::string_view, std::string_view>;

std::vector<Entry> entriesOf(std::string_view text) {
    std::vector<Entry> entries;
    std::string_view section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        entries.emplace_back(section, line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// [SECTION] The short ways, for texts in the store's own layout (sync/layout.hpp)

// The section's text, its header included, for a small document of it.
std::string sectionText(std::string_view name, std::string_view lines) {
    std::string text = "[";
    text += name;
    text += "]\n";
    text += lines;
    return text;
}

// "save1" and "Sync" of a text in the layout, parsed: the small part of a long file.
IniDocument headOf(const layout::Sections& s) {
    std::string text;
    if (s.hasSave1) text += sectionText(save::kSave1, s.save1);
    if (s.hasSync) text += sectionText(save::kSync, s.sync);
    return IniDocument::parse(text);
}

// A text in the layout, read once: its sections, its small part parsed, its log.
struct Scanned {
    layout::Sections s;
    IniDocument head;
    layout::Log log;
};

std::optional<Scanned> scan(std::string_view text) {
    auto s = layout::sectionsOf(text);
    if (!s || !s->hasSave1) return std::nullopt;
    const auto log = layout::strictLog(s->date, s->dailytotal);
    if (!log) return std::nullopt;
    Scanned scanned{*s, headOf(*s), *log};
    // Every reader reads the log as scanned only when "Day" is its length.
    const double* day = scanned.head.findReal(save::kSave1, save::kDay);
    if (static_cast<double>(log->days) != (day ? *day : 0)) return std::nullopt;
    return scanned;
}

// Whether a scanned file passes the save-file check: what the long check says of it.
bool passes(const Scanned& scanned) {
    return scanned.log.most <= save::kMaxDailyPushUps &&
           save::checkOutsideLog(scanned.head).empty();
}

// The date of a log line of the Date section ("12=\"5/3/2026\""), as a number that orders dates.
std::optional<long> dateOrderOf(std::string_view line) {
    const std::size_t quote = line.find('"');
    if (quote == std::string_view::npos || line.size() < quote + 2) return std::nullopt;
    const auto date = program::parseDateText(line.substr(quote + 1, line.size() - quote - 2));
    if (!date) return std::nullopt;
    return static_cast<long>(date->year) * 10000 + date->month * 100 + date->day;
}

// The date of the last day that has one, looking back over `tail` and then `head`.
std::optional<long> lastDateOf(std::string_view head, std::string_view tail) {
    for (std::string_view lines : {tail, head}) {
        while (!lines.empty()) {
            lines.remove_suffix(1);  // the line end
            const std::size_t start = lines.rfind('\n');
            const std::string_view line =
                start == std::string_view::npos ? lines : lines.substr(start + 1);
            if (auto order = dateOrderOf(line)) return order;
            lines =
                start == std::string_view::npos ? std::string_view() : lines.substr(0, start + 1);
        }
    }
    return std::nullopt;
}

// The device runs of a "Days" line as the merge reads it: nothing where the merge would take
// every day's device as not known (no line, a malformed one, one longer than the log).
std::optional<std::vector<layout::Run>> runsAsMerged(const IniDocument& head, std::size_t days) {
    const std::string* line = head.findString(save::kSync, save::kDays);
    if (!line) return std::nullopt;
    auto runs = layout::runsOf(*line);
    if (!runs) return std::nullopt;
    std::size_t covered = 0;
    for (const layout::Run& run : *runs) {
        if (run.device != "-" && !save::isDeviceName(run.device)) return std::nullopt;
        covered += run.count;
    }
    if (covered > days) return std::nullopt;
    return runs;
}

// Whether the merge of `whole` and `part` is `whole` as it stands: it holds all of the part's
// log and then some, leads, and its settings stay. False when that cannot be seen the short way.
bool wholeHoldsPart(std::string_view whole, const Scanned& p) {
    const auto w = layout::sectionsOf(whole);
    if (!w || !w->hasSave1) return false;
    // The part's log is where the whole's begins, byte for byte.
    if (w->date.substr(0, p.s.date.size()) != p.s.date ||
        w->dailytotal.substr(0, p.s.dailytotal.size()) != p.s.dailytotal)
        return false;
    const std::size_t partDays = p.log.days;
    const std::string_view dateTail = w->date.substr(p.s.date.size());
    const std::string_view dailyTail = w->dailytotal.substr(p.s.dailytotal.size());
    const auto tail = layout::strictLog(dateTail, dailyTail, partDays);
    if (!tail || tail->days == 0) return false;
    const std::size_t days = partDays + tail->days;
    const IniDocument wh = headOf(*w);
    const IniDocument& ph = p.head;
    const auto real = [](const IniDocument& doc, std::string_view key) {
        return doc.findReal(save::kSave1, key);
    };
    // "Day" as the log's length, so that every reader reads the log as scanned.
    const double* wDay = real(wh, save::kDay);
    if (!wDay || *wDay != static_cast<double>(days)) return false;
    // The whole leads: its last dated day is the later, or the same with more days.
    if (lastDateOf(p.s.date, dateTail) < lastDateOf(p.s.date, {})) return false;
    // The devices: the part's runs begin the whole's, and the whole's cover its log.
    const std::string* wLine = wh.findString(save::kSync, save::kDays);
    const bool pLine = ph.findString(save::kSync, save::kDays) != nullptr;
    if (wLine || pLine) {
        const auto wRuns = runsAsMerged(wh, days);
        const auto pRuns = runsAsMerged(ph, partDays);
        if (!wLine || !wRuns || !pRuns || layout::lineOf(*wRuns) != *wLine) return false;
        std::size_t covered = 0;
        for (const layout::Run& run : *wRuns) covered += run.count;
        std::size_t pCovered = 0;
        for (std::size_t i = 0; i < pRuns->size(); ++i) {
            const layout::Run& run = (*pRuns)[i];
            const bool last = i + 1 == pRuns->size();
            if (i >= wRuns->size() || (*wRuns)[i].device != run.device ||
                (last ? run.count > (*wRuns)[i].count : run.count != (*wRuns)[i].count))
                return false;
            pCovered += run.count;
        }
        // Days whose device is not known would take the other side's.
        if (covered != days || pCovered != partDays) return false;
    }
    // The totals and the next training day stay the whole's.
    const double* wTotal = real(wh, save::kTotal);
    const double* pTotal = real(ph, save::kTotal);
    const double wholeSum = p.log.sum + tail->sum;
    const double outWhole = std::max(0.0, (wTotal ? *wTotal : 0) - wholeSum);
    const double outPart = std::max(0.0, (pTotal ? *pTotal : 0) - p.log.sum);
    const double total = std::min(wholeSum + std::max(outWhole, outPart), save::kMaxTotal);
    if (!wTotal || *wTotal != total) return false;
    const double* wNext = real(wh, save::kNextworkout);
    const double* pNext = real(ph, save::kNextworkout);
    return !(pNext && (!wNext || *pNext > *wNext));
}

// The line ends in a text, eight bytes at a time.
std::size_t linesIn(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kLow = 0x7F7F7F7F7F7F7F7FULL;
    std::size_t lines = 0, at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t x = word ^ (kOnes * '\n');  // a zero byte where a line end was
        const std::uint64_t zero = ~(((x & kLow) + kLow) | x | kLow);
        lines += static_cast<std::size_t>(__builtin_popcountll(zero));
    }
    for (; at < text.size(); ++at) lines += text[at] == '\n';
    return lines;
}

}  // namespace

bool sameEntries(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Texts in the layout with other counts of lines hold other entries.
    if (layout::sectionsOf(a) && layout::sectionsOf(b) && linesIn(a) != linesIn(b)) return false;
    return entriesOf(a) == entriesOf(b);
}

Judged judgeServer(std::string_view local, std::string_view server,
                   const save::Generation& generation) {
    Judged judged;
    const std::optional<Scanned> theirs = server.empty() ? std::nullopt : scan(server);
    if (!server.empty() && !(theirs && passes(*theirs))) {
        save::CheckedSave checked = save::checkSaveFile(server);
        if (!checked.passed()) {
            judged.refusal = std::move(checked.refusal);
            return judged;
        }
    }
    if (theirs)
        judged.theirs =
            save::generationOf(IniDocument::parse(sectionText(save::kSync, theirs->s.sync)));
    else if (!server.empty())
        judged.theirs = save::generationOf(IniDocument::parse(server));
    judged.follows = follows(generation, judged.theirs);
    if (judged.follows != Follows::Both) return judged;
    // One file, or a log that one side holds whole with more: the usual cases, seen without
    // parsing either whole.
    if (local == server) {
        judged.isLocal = judged.isServer = true;
        return judged;
    }
    if (theirs && wholeHoldsPart(local, *theirs)) {
        judged.isLocal = true;
        return judged;
    }
    if (const auto ours = scan(local); ours && wholeHoldsPart(server, *ours)) {
        judged.isServer = true;
        return judged;
    }
    judged.merged = save::merge(IniDocument::parse(local), IniDocument::parse(server)).serialize();
    judged.isLocal = sameEntries(judged.merged, local);
    judged.isServer = sameEntries(judged.merged, server);
    return judged;
}

History saveFileHistory() {
    History history;
    history.check = [](std::string_view text) -> std::optional<std::string> {
        if (const auto scanned = scan(text); scanned && passes(*scanned)) return std::nullopt;
        save::CheckedSave checked = save::checkSaveFile(text);
        if (checked.passed()) return std::nullopt;
        return std::move(checked.refusal);
    };
    history.merge = [](std::string_view local, std::string_view server) {
        if (local == server) return std::string(local);
        if (const auto part = scan(server); part && wholeHoldsPart(local, *part))
            return std::string(local);
        if (const auto part = scan(local); part && wholeHoldsPart(server, *part))
            return std::string(server);
        return save::merge(IniDocument::parse(local), IniDocument::parse(server)).serialize();
    };
    history.same = sameEntries;
    history.generation = [](std::string_view text) {
        if (const auto s = layout::sectionsOf(text))
            return save::generationOf(IniDocument::parse(sectionText(save::kSync, s->sync)));
        return save::generationOf(IniDocument::parse(text));
    };
    history.judge = judgeServer;
    return history;
}

}  // namespace vantor::sync
