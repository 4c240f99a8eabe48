// Small save files for the sync's checks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "save/ini_document.hpp"
#include "save/merge.hpp"

namespace vantor::test {

using Days = std::vector<std::pair<std::string, int>>;  // date "d/m/yyyy", push-ups

// A save file as the app writes it, with `days` logged and Total their sum.
inline std::string saveWith(const Days& days, int progress = 211) {
    int total = 0;
    std::string dates = "[Date]\n", counts = "[Dailytotal]\n";
    for (std::size_t i = 0; i < days.size(); ++i) {
        total += days[i].second;
        dates += std::to_string(i) + "=\"" + days[i].first + "\"\n";
        counts += std::to_string(i) + "=" + std::to_string(days[i].second) + "\n";
    }
    return "[save1]\nFirsttime=0\nProgress=" + std::to_string(progress) +
           "\nTotal=" + std::to_string(total) + "\nDay=" + std::to_string(days.size()) + "\n" +
           dates + counts;
}

// The history a save file holds: its days, Day and Total.
struct HistoryOf {
    std::vector<save::LoggedDay> log;
    double day = -1, total = -1;
    bool operator==(const HistoryOf&) const = default;
};

inline HistoryOf historyOf(const std::string& text) {
    const IniDocument doc = IniDocument::parse(text);
    HistoryOf out;
    out.log = save::readLog(doc);
    if (const double* day = doc.findReal("save1", "Day")) out.day = *day;
    if (const double* total = doc.findReal("save1", "Total")) out.total = *total;
    return out;
}

}  // namespace vantor::test
