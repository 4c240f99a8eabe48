// Merging two save files: the rules as a table of cases, and the laws over random histories.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "save/merge.hpp"
#include "save/save_file.hpp"

namespace {

using vantor::IniDocument;
using vantor::save::LoggedDay;
using vantor::save::logKey;
using vantor::save::merge;
using vantor::save::readLog;

struct Save {
    double progress = 111;
    double total = 0;
    double next = 0;  // 0: no "Nextworkout"
    std::vector<LoggedDay> log;
};

// A file as the app writes it.
IniDocument written(const Save& save) {
    IniDocument doc;
    doc.setReal("save1", "Firsttime", 0);
    doc.setReal("save1", "Progress", save.progress);
    doc.setReal("save1", "Total", save.total);
    if (!save.log.empty()) doc.setReal("save1", "Day", static_cast<double>(save.log.size()));
    if (save.next != 0) doc.setReal("save1", "Nextworkout", save.next);
    for (std::size_t i = 0; i < save.log.size(); ++i) {
        doc.setString("Date", logKey(static_cast<double>(i)), save.log[i].date);
        doc.setReal("Dailytotal", logKey(static_cast<double>(i)), save.log[i].pushUps);
    }
    return doc;
}

double real(const IniDocument& doc, const char* key) {
    const double* value = doc.findReal("save1", key);
    return value ? *value : -1;
}

struct MergeCase {
    const char* name;
    Save a, b;
    std::vector<LoggedDay> log;
    double total, progress, next;
};

TEST(SaveMerge, FollowsItsRules) {
    const MergeCase cases[] = {
        {"days of both, a shared one once",
         {211, 63, 50, {{"1/3/2026", 30}, {"3/3/2026", 33}}},
         {212, 61, 48, {{"1/3/2026", 30}, {"2/3/2026", 31}}},
         {{"1/3/2026", 30}, {"2/3/2026", 31}, {"3/3/2026", 33}},
         94,
         211,
         50},
        {"two alike trainings on one day stay two",
         {111, 60, 10, {{"5/3/2026", 30}, {"5/3/2026", 30}}},
         {111, 30, 10, {{"5/3/2026", 30}}},
         {{"5/3/2026", 30}, {"5/3/2026", 30}},
         60,
         111,
         10},
        {"alike needs the same count too; on one date the leading file's days first",
         {111, 30, 10, {{"5/3/2026", 30}}},
         {111, 31, 10, {{"5/3/2026", 31}}},
         {{"5/3/2026", 31}, {"5/3/2026", 30}},
         61,
         111,
         10},
        {"undated days first, in their order",
         {121, 50, 20, {{"None", 20}, {"2/3/2026", 30}}},
         {113, 53, 30, {{"None", 25}, {"1/3/2026", 28}}},
         {{"None", 20}, {"None", 25}, {"1/3/2026", 28}, {"2/3/2026", 30}},
         103,
         121,
         30},
        {"a date text that is no day sorts with the undated",
         {111, 50, 20, {{"31/2/2024", 20}, {"1/3/2024", 30}}},
         {111, 55, 30, {{"29/2/2024", 25}, {"1/3/2024", 30}}},
         {{"31/2/2024", 20}, {"29/2/2024", 25}, {"1/3/2024", 30}},
         75,
         111,
         30},
        {"dates compare as dates, across a year",
         {111, 60, 1, {{"31/12/2025", 30}, {"10/1/2026", 30}}},
         {112, 60, 1, {{"1/1/2026", 30}, {"9/1/2026", 30}}},
         {{"31/12/2025", 30}, {"1/1/2026", 30}, {"9/1/2026", 30}, {"10/1/2026", 30}},
         120,
         111,
         1},
        {"unfinished days: the larger remainder, counted once",
         {111, 100, 5, {{"1/3/2026", 60}}},  // 40 outside the log
         {111, 70, 5, {{"2/3/2026", 60}}},   // 10 outside
         {{"1/3/2026", 60}, {"2/3/2026", 60}},
         160,
         111,
         5},
        {"a total below its days counts nothing outside them",
         {111, 10, 5, {{"1/3/2026", 60}}},
         {111, 0, 5, {}},
         {{"1/3/2026", 60}},
         60,
         111,
         5},
        {"a reset history brings the old days back, keeps the new settings",
         {111, 30, 90, {{"20/4/2026", 30}}},
         {323, 900, 70, {{"1/3/2026", 300}, {"3/3/2026", 300}, {"5/3/2026", 300}}},
         {{"1/3/2026", 300}, {"3/3/2026", 300}, {"5/3/2026", 300}, {"20/4/2026", 30}},
         930,
         111,
         90},
        {"settings from the later last day, though its next day is earlier",
         {312, 30, 40, {{"2/3/2026", 30}}},
         {213, 30, 99, {{"1/3/2026", 30}}},
         {{"1/3/2026", 30}, {"2/3/2026", 30}},
         60,
         312,
         99},
        {"a fresh file takes the other as it is",
         {111, 0, 0, {}},
         {222, 45, 7, {{"1/3/2026", 45}}},
         {{"1/3/2026", 45}},
         45,
         222,
         7},
    };
    for (const MergeCase& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? " (b, a)" : " (a, b)"));
            const IniDocument a = written(c.a), b = written(c.b);
            const IniDocument merged = swapped ? merge(b, a) : merge(a, b);
            EXPECT_EQ(readLog(merged), c.log);
            EXPECT_EQ(real(merged, "Day"), static_cast<double>(c.log.size()));
            EXPECT_EQ(real(merged, "Total"), c.total);
            EXPECT_EQ(real(merged, "Progress"), c.progress);
            EXPECT_EQ(real(merged, "Nextworkout"), c.next);
            EXPECT_EQ(real(merged, "Firsttime"), 0);
        }
    }
}

TEST(SaveMerge, KeepsWhatOnlyTheLeadingFileHolds) {
    // Keys the merge does not know of (a later version's settings) come with the leading file;
    // a file whose log is out of date order merged with itself stays as it is.
    IniDocument a = written({221, 90, 30, {{"9/3/2026", 30}, {"2/3/2026", 30}, {"4/3/2026", 30}}});
    a.setReal("save1", "Sounds", 0);
    a.setString("extra", "Note", "kept");
    EXPECT_EQ(merge(a, a).serialize(), a.serialize());
    const IniDocument merged = merge(a, written({111, 30, 10, {{"1/3/2026", 30}}}));
    EXPECT_EQ(real(merged, "Sounds"), 0);
    ASSERT_NE(merged.findString("extra", "Note"), nullptr);
    EXPECT_EQ(*merged.findString("extra", "Note"), "kept");
}

// Days told apart by the device that logged them ("Days" in the section "Sync").
IniDocument tagged(const Save& save, const std::string& days) {
    IniDocument doc = written(save);
    if (!days.empty()) doc.setString("Sync", "Days", days);
    return doc;
}

TEST(SaveMerge, TellsTwoTrainingsApartByTheirDevice) {
    const LoggedDay d1{"1/3/2026", 20}, d2{"2/3/2026", 14}, d3{"3/3/2026", 9};
    const struct {
        const char* name;
        IniDocument a, b;
        double days, total;
        std::string tags;  // the merged "Days", empty: none
    } cases[] = {
        {"alike days of two devices are two", tagged({211, 34, 0, {d1, d2}}, "pA*2"),
         tagged({211, 23, 0, {d2, d3}}, "pB*2"), 4, 57, "pA*1 pB*1 pA*1 pB*1"},
        {"a day of one device is once, whoever has it", tagged({211, 34, 0, {d1, d2}}, "pA*2"),
         tagged({211, 43, 0, {d1, d2, d3}}, "pA*2 pB*1"), 3, 43, "pA*2 pB*1"},
        {"a day not told apart is the same as one alike", tagged({211, 34, 0, {d1, d2}}, "-*2"),
         tagged({211, 34, 0, {d1, d2}}, "pA*1 pB*1"), 2, 34, "pA*1 pB*1"},
        {"a file written before days were told apart", written({211, 34, 0, {d1, d2}}),
         tagged({211, 23, 0, {d2, d3}}, "pB*2"), 3, 43, "pA*0"},
        {"two trainings of one device alike", tagged({211, 40, 0, {d1, d1}}, "pA*2"),
         tagged({211, 20, 0, {d1}}, "pA*1"), 2, 40, "pA*2"},
        {"files that never told days apart merge as they did", written({211, 34, 0, {d1, d2}}),
         written({211, 23, 0, {d2, d3}}), 3, 43, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool swapped : {false, true}) {
            const IniDocument merged = swapped ? merge(c.b, c.a) : merge(c.a, c.b);
            EXPECT_EQ(real(merged, "Day"), c.days);
            EXPECT_EQ(real(merged, "Total"), c.total);
            const std::string* tags = merged.findString("Sync", "Days");
            if (c.tags.empty()) {
                EXPECT_EQ(tags, nullptr);
            } else if (c.tags != "pA*0") {
                ASSERT_NE(tags, nullptr);
                EXPECT_EQ(*tags, c.tags);
            }
        }
    }
}

TEST(SaveMerge, DaysLoggedSinceTheLastSyncAreTheDevicesOwn) {
    const LoggedDay d1{"1/3/2026", 20}, d2{"2/3/2026", 14}, d3{"3/3/2026", 9};
    IniDocument doc = tagged({211, 43, 0, {d1, d2, d3}}, "pA*1 -*1");
    vantor::save::tagOwnDays(doc, "pC");
    ASSERT_NE(doc.findString("Sync", "Days"), nullptr);
    EXPECT_EQ(*doc.findString("Sync", "Days"), "pA*1 -*1 pC*1");
    // A file that never told its days apart: all are this device's.
    IniDocument old = written({211, 34, 0, {d1, d2}});
    vantor::save::tagOwnDays(old, "pC");
    EXPECT_EQ(*old.findString("Sync", "Days"), "pC*2");
    // A line that does not fit the log is no line.
    IniDocument odd = tagged({211, 34, 0, {d1, d2}}, "pA*5");
    vantor::save::tagOwnDays(odd, "pC");
    EXPECT_EQ(*odd.findString("Sync", "Days"), "pC*2");
}

TEST(SaveMerge, NeverWritesATotalBeyondTheBoundsOrNoNumber) {
    // Files from before the check had bounds: days so large that their sum is infinite.
    const IniDocument huge = written({211, 1e308, 10, {{"1/3/2026", 1e308}}});
    const IniDocument other = written({211, 1e308, 10, {{"2/3/2026", 1e308}}});
    const double total = real(merge(huge, other), "Total");
    EXPECT_EQ(total, vantor::save::kMaxTotal);
}

TEST(SaveMerge, AFileBeforeItsFirstTrainingDayKeepsItsSettings) {
    // After the fitness test (or a level chosen in the settings) the file has no "Day" and no
    // "Total"; merged with an empty history it keeps what it holds.
    const IniDocument placed = IniDocument::parse("[save1]\nFirsttime=0\nProgress=112\n");
    const IniDocument chosen = IniDocument::parse("[save1]\nProgress=231\n");
    for (const IniDocument* file : {&placed, &chosen}) {
        SCOPED_TRACE(file->serialize());
        EXPECT_EQ(merge(*file, IniDocument{}).serialize(), file->serialize());
        EXPECT_EQ(merge(IniDocument{}, *file).serialize(), file->serialize());
    }
}

// A history as the app makes it: training days (now and then two on one day, a few undated) and
// sets of days never finished, every step a snapshot a backup could have been taken of.
std::vector<Save> randomHistory(std::mt19937& random, Save save, int day, int steps) {
    std::vector<Save> snapshots;
    for (int step = 0; step < steps; ++step) {
        const int kind = static_cast<int>(random() % 10);
        if (kind == 0) {
            save.total += static_cast<double>(random() % 20 + 1);  // a day left unfinished
        } else {
            if (kind > 2) day += static_cast<int>(random() % 3 + 1);
            const int d = day % 28 + 1, m = day / 28 % 12 + 1, y = 2026 + day / 336;
            const bool undated = random() % 25 == 0;
            const double pushUps = static_cast<double>(random() % 4 * 5 + 20);
            save.log.push_back(
                {undated ? std::string("None")
                         : std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y),
                 pushUps});
            save.total += pushUps;
            save.progress = static_cast<double>(100 * (random() % 8 + 1) + 10 * (random() % 3 + 1) +
                                                random() % 3 + 1);
            save.next = day + 1;
        }
        snapshots.push_back(save);
    }
    return snapshots;
}

std::map<std::pair<std::string, double>, int> tally(const std::vector<LoggedDay>& log) {
    std::map<std::pair<std::string, double>, int> counts;
    for (const LoggedDay& day : log) ++counts[{day.date, day.pushUps}];
    return counts;
}

TEST(SaveMerge, LawsHoldOverRandomHistories) {
    std::mt19937 random(20260301);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A phone and a desktop that share a beginning (a restored backup) and then part.
        const std::vector<Save> common =
            randomHistory(random, {}, 0, static_cast<int>(random() % 6));
        const Save start = common.empty() ? Save{} : common.back();
        const std::vector<Save> phone =
            randomHistory(random, start, 10, 1 + static_cast<int>(random() % 12));
        const std::vector<Save> desk =
            randomHistory(random, start, 10, 1 + static_cast<int>(random() % 12));
        const IniDocument a = written(phone.back()), b = written(desk.back());

        // With itself, or with a backup of itself: nothing changes.
        EXPECT_EQ(merge(a, a).serialize(), a.serialize());
        const IniDocument backup = written(phone[random() % phone.size()]);
        EXPECT_EQ(merge(a, backup).serialize(), a.serialize());
        EXPECT_EQ(merge(backup, a).serialize(), a.serialize());

        // Either way round: the same days and totals.
        const IniDocument ab = merge(a, b), ba = merge(b, a);
        EXPECT_EQ(readLog(ab), readLog(ba));
        EXPECT_EQ(real(ab, "Total"), real(ba, "Total"));
        EXPECT_EQ(real(ab, "Day"), real(ba, "Day"));
        EXPECT_EQ(real(ab, "Nextworkout"), real(ba, "Nextworkout"));

        // No day lost, none counted twice: each day as often as the file holding it more often.
        auto merged = tally(readLog(ab));
        auto expected = tally(phone.back().log);
        for (const auto& [day, count] : tally(desk.back().log))
            expected[day] = std::max(expected[day], count);
        EXPECT_EQ(merged, expected);
    }
}

}  // namespace
