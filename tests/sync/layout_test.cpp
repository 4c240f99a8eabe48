// The sync's short ways for files in the store's own layout (sync/layout.hpp) give what the long
// ways give: the merge, the check and the local side, over random histories that differ by the
// days one side logged since, and over the edge cases a short way could get wrong.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "save/history_state.hpp"
#include "save/ini_document.hpp"
#include "save/merge.hpp"
#include "save/save_check.hpp"
#include "save/save_file.hpp"
#include "sync/generation.hpp"
#include "sync/history.hpp"
#include "sync/layout.hpp"
#include "test_support.hpp"

namespace vantor::sync {
namespace {

// The same text read the long way: CR LF line ends put it out of the layout.
std::string outOfLayout(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string longMerge(const std::string& a, const std::string& b) {
    return save::merge(IniDocument::parse(a), IniDocument::parse(b)).serialize();
}

struct Histories {
    std::mt19937 random{20260305};
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // A file as the store writes it: `days` days, the first `told` told apart, some settings.
    std::string file(int days, int told, int seed, bool tags, double extra, double next) {
        IniDocument doc;
        doc.setReal("save1", "Firsttime", 0);
        doc.setReal("save1", "Progress", 211 + (seed % 3));
        double sum = 0;
        std::vector<save::LoggedDay> log;
        std::mt19937 days_random(static_cast<unsigned>(seed));
        for (int i = 0; i < days; ++i) {
            const int d = 1 + static_cast<int>(days_random() % 28);
            const int m = 1 + i / 28 % 12;
            const double pushUps = static_cast<double>(days_random() % 40);
            sum += pushUps;
            doc.setString(
                "Date", save::logKey(i),
                std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(2020 + i / 336));
            doc.setReal("Dailytotal", save::logKey(i), pushUps);
        }
        doc.setReal("save1", "Total", sum + extra);
        doc.setReal("save1", "Day", days);
        if (next > 0) doc.setReal("save1", "Nextworkout", next);
        if (tags && told > 0)
            doc.setString("Sync", "Days",
                          "dv" + std::to_string(seed % 2) + "*" + std::to_string(told));
        return doc.serialize();
    }
};

TEST(SyncLayout, TheShortMergeGivesWhatTheLongOneGives) {
    Histories h;
    const History history = saveFileHistory();
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int days = h.pick(40);
        const int more = h.pick(3);
        const bool tags = h.pick(3) != 0;
        const int seed = h.pick(1000);
        const std::string part = h.file(days, days, seed, tags, h.pick(2) * 5, h.pick(2) * 46000.0);
        const std::string whole = h.file(days + more, days + more * h.pick(2), seed, tags,
                                         h.pick(2) * 5, h.pick(3) * 46000.0);
        for (const auto& [a, b] : {std::pair{whole, part}, std::pair{part, whole}}) {
            const std::string quick = history.merge(a, b);
            EXPECT_TRUE(sameEntries(quick, longMerge(a, b))) << a << "\n--\n" << b;
            EXPECT_TRUE(sameEntries(quick, history.merge(outOfLayout(a), outOfLayout(b))));
        }
    }
}

TEST(SyncLayout, TheShortCheckPassesWhatTheLongOnePasses) {
    const History history = saveFileHistory();
    const std::string good =
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n"
        "1=\"3/3/2026\"\n[Dailytotal]\n0=20\n1=22\n";
    const std::string texts[] = {
        good,
        // Each wrong in its log, where the short way reads on its own.
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n1=20000\n",
        "[save1]\nProgress=211\nTotal=42\nDay=3\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n2=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n",
        "[save1]\nProgress=211\nTotal=inf\nDay=2\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nProgress=999\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n1=22\n",
        good.substr(0, good.size() - 3),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(history.check(text).has_value(), !save::checkSaveFile(text).passed());
        EXPECT_EQ(history.check(text), history.check(outOfLayout(text)));
    }
}

TEST(SyncLayout, TheLocalSideTellsTheDaysSinceTheLastSyncAndHoldsTheGeneration) {
    test::TempDir dir("layout");
    save::HistoryState state;
    state.device = "me";
    state.generation = {"g2", 46000, {"0"}};
    save::writeHistoryState(dir.path(), state);
    const std::string texts[] = {
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
        "[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Sync]\nDays=\"other*1\"\nGeneration=\"g1\"\n"
        "[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Sync]\nDays=\"me*1\"\n[Date]\n0=\"1/3/2026\"\n"
        "1=\"3/3/2026\"\n[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nProgress=211\nTotal=42\nDay=2\n[Sync]\nDays=\"bad name*9\"\n[Date]\n"
        "0=\"1/3/2026\"\n1=\"3/3/2026\"\n[Dailytotal]\n0=20\n1=22\n",
        "[save1]\nFirsttime=0\nProgress=112\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const LocalSide quick = localSide(dir.path(), text);
        const LocalSide slow = localSide(dir.path(), outOfLayout(text));
        EXPECT_TRUE(sameEntries(quick.text, slow.text)) << quick.text << "\n--\n" << slow.text;
        EXPECT_EQ(save::generationOf(IniDocument::parse(quick.text)), state.generation);
        EXPECT_EQ(quick.generation, state.generation);
    }
}

}  // namespace
}  // namespace vantor::sync
