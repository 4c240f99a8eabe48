// The record pages through the simulator: which log entries each page lists, blank rows, the
// fixed lines, every band edge, page turns, the click order and the record share controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "app/engine.hpp"
#include "program/datetime.hpp"
#include "record/record_pages.hpp"
#include "services/services.hpp"
#include "sim_support.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

using test::SimFixture;
using Lines = std::vector<std::string>;

// The date text the fixture logs for key k: consecutive days from 1 January 2026, so every key
// has a date of its own.
std::string fixtureDate(int key) {
    return program::dateText(*parseClock("2026-01-01T08:00:00") + key);
}
// The push-ups the fixture logs for key k; like the date, it names the key.
int fixtureCount(int key) {
    return 100 + key;
}

// A save file with `days` training days logged under keys 0 .. days - 1.
std::string logFile(int days, double nextworkout) {
    std::ostringstream os;
    os << "[save1]\nFirsttime=0\nProgress=221\nTotal=4321\nDay=" << days
       << "\nNextworkout=" << nextworkout << "\n[Date]\n";
    for (int k = 0; k < days; ++k) os << k << "=\"" << fixtureDate(k) << "\"\n";
    os << "[Dailytotal]\n";
    for (int k = 0; k < days; ++k) os << k << '=' << fixtureCount(k) << '\n';
    return os.str();
}

// A simulator standing on record page 1, armed. The fixture file is in place before launch, so
// the main menu reads its next training day.
struct RecordFixture : SimFixture {
    explicit RecordFixture(const std::string& save = {})
        : SimFixture("record", test::defaultClock(), test::folderWith("record", save)) {
        sim.frames(20);
        sim.press(320, 780);  // the main menu's Record button
        sim.frames(15);
    }
    // Turns from page 1 to `page` through the Next buttons and waits out each arming delay.
    void goToPage(int page) {
        for (int p = 1; p < page; ++p) {
            if (p == 1) {
                sim.press(320, 650);
            } else {
                sim.press(500, 670);
            }
            sim.frames(15);
        }
    }
    // Texts drawn in the last frame in the text font, by place.
    std::map<std::pair<double, double>, std::string> texts() {
        std::map<std::pair<double, double>, std::string> out;
        for (const auto& d : sim.platform().lastDraws())
            if (d.kind == headless::DrawCommand::Kind::Text && d.font == Font::Text)
                out[{d.x, d.y}] = d.text;
        return out;
    }
    std::optional<std::string> textAt(double x, double y) {
        auto all = texts();
        auto it = all.find({x, y});
        if (it == all.end()) return std::nullopt;
        return it->second;
    }
    std::string page() {
        for (const char* name : {kRecordPage1, kRecordPage2, kRecordPage3, kRecordPage4})
            if (sim.app().engine().count(name) == 1) return name;
        return "";
    }
};

// Where each page's rows start and which entry its top row shows (1 = the newest).
struct PageRows {
    int page;
    double firstRowY;
    int rows;
    int firstEntry;
};
constexpr PageRows kPages[] = {{1, 480, 5, 1}, {2, 360, 10, 6}, {3, 360, 10, 16}, {4, 360, 10, 26}};

TEST(RecordPages, ThirtySixDaysShowTheNewestThirtyFiveAndNeverKeyZero) {
    const double next = *parseClock("2026-02-14T07:30:00");
    RecordFixture f(logFile(36, next));
    std::vector<std::string> everything;
    for (const PageRows& p : kPages) {
        SCOPED_TRACE("page " + std::to_string(p.page));
        if (p.page > 1) {  // Next, from the page before
            f.sim.press(p.page == 2 ? 320 : 500, p.page == 2 ? 650 : 670);
            f.sim.frames(15);
        }
        for (int r = 0; r < p.rows; ++r) {
            const int key = 36 - (p.firstEntry + r);
            const double y = p.firstRowY + 30 * r;
            EXPECT_EQ(f.textAt(230, y), fixtureDate(key)) << "row " << r;
            EXPECT_EQ(f.textAt(510, y), std::to_string(fixtureCount(key))) << "row " << r;
        }
        for (const auto& [at, text] : f.texts()) everything.push_back(text);
        if (p.page == 1) {
            EXPECT_EQ(f.textAt(510, 330), "4321");
            EXPECT_EQ(f.textAt(510, 360), "36");
            EXPECT_EQ(f.textAt(510, 390), "14/2/2026");
        }
    }
    EXPECT_EQ(f.page(), kRecordPage4);
    // Page 4's bottom row is key 1; key 0 is the 36th newest and shown on no page.
    EXPECT_EQ(f.textAt(230, 630), fixtureDate(1));
    EXPECT_EQ(std::count(everything.begin(), everything.end(), fixtureDate(0)), 0);
    EXPECT_EQ(std::count(everything.begin(), everything.end(), std::to_string(fixtureCount(0))), 0);
}

// The date and the count of a row are tested apart: a count of 0 leaves only the date, a
// missing date leaves only the count.
TEST(RecordPages, RowShowsDateAndCountIndependently) {
    RecordFixture f(
        "[save1]\nDay=3\n[Date]\n0=\"3/3/2026\"\n2=\"5/3/2026\"\n[Dailytotal]\n0=50\n1=40\n2=0\n");
    EXPECT_EQ(f.textAt(230, 480), "5/3/2026");
    EXPECT_EQ(f.textAt(510, 480), std::nullopt);
    EXPECT_EQ(f.textAt(230, 510), std::nullopt);
    EXPECT_EQ(f.textAt(510, 510), "40");
    EXPECT_EQ(f.textAt(230, 540), "3/3/2026");
    EXPECT_EQ(f.textAt(510, 540), "50");
    EXPECT_EQ(f.textAt(230, 570), std::nullopt);  // key -1
}

std::vector<std::string> sortedShow(Simulator& sim) {
    std::vector<std::string> lines;
    std::istringstream in(sim.show());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(RecordPages, EmptyLogDrawsLabelsButtonsAndTodayAsNextTrainingDay) {
    RecordFixture f;
    Lines page1 = {
        "end",
        "image continue 0 320 850",
        "image share_facebook 0 320 750",
        "text 1 320 230 center black \"Record\"",
        "text 3 230 330 center black \"Total Number of Push Ups Done\"",
        "text 3 230 360 center black \"Total Number of Training Days\"",
        "text 3 230 390 center black \"Next Training Day\"",
        "text 3 230 450 center black \"Last 35 Training Days\"",
        "text 3 510 330 center black \"0\"",
        "text 3 510 360 center black \"0\"",
        "text 3 510 390 center black \"5/3/2026\"",
        "text 3 510 450 center black \"Push Ups Done\"",
        "text 3 510 630 center black \"Next >>>\"",
    };
    std::sort(page1.begin(), page1.end());
    EXPECT_EQ(sortedShow(f.sim), page1);

    Lines later = {
        "end",
        "image continue 0 320 850",
        "image share_facebook 0 320 750",
        "text 1 320 230 center black \"Record\"",
        "text 3 230 330 center black \"Last 35 Training Days\"",
        "text 3 230 660 center black \"<<< Previous\"",
        "text 3 510 330 center black \"Push Ups Done\"",
        "text 3 510 660 center black \"Next >>>\"",
    };
    std::sort(later.begin(), later.end());
    f.goToPage(2);
    EXPECT_EQ(sortedShow(f.sim), later);
    f.sim.press(500, 670);
    f.sim.frames(1);
    EXPECT_EQ(sortedShow(f.sim), later);
    f.sim.press(500, 670);  // still arming: stays on page 3
    f.sim.frames(15);
    f.sim.press(500, 670);
    f.sim.frames(1);
    ASSERT_EQ(f.page(), kRecordPage4);
    later.erase(std::find(later.begin(), later.end(), "text 3 510 660 center black \"Next >>>\""));
    EXPECT_EQ(sortedShow(f.sim), later);
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));  // the pages never write
}

// The rows come from the file on every frame, also where frames in which the app changed nothing
// are kept; the totals when page 1 is created, also when it is reopened from page 2.
class ReadTheFileAfresh : public ::testing::TestWithParam<bool> {};

TEST_P(ReadTheFileAfresh, RowsEveryFrameTotalsAtCreation) {
    RecordFixture f(logFile(3, 46086));
    f.sim.platform().keepFrames(GetParam());
    EXPECT_EQ(f.textAt(510, 480), "102");
    test::writeFile(f.sim.saveFile(), logFile(4, 46086));
    f.sim.frames(1);
    EXPECT_EQ(f.textAt(510, 480), "102");  // still 3 days as page 1 read them: key 2 on top
    test::writeFile(f.sim.saveFile(),
                    "[save1]\nTotal=77\nDay=3\n[Date]\n2=\"1/1/2027\"\n[Dailytotal]\n2=9\n");
    f.sim.frames(1);
    EXPECT_EQ(f.textAt(230, 480), "1/1/2027");
    EXPECT_EQ(f.textAt(510, 480), "9");
    EXPECT_EQ(f.textAt(510, 330), "4321");

    f.goToPage(2);
    test::writeFile(f.sim.saveFile(), logFile(4, 46086));
    f.sim.press(100, 670);  // Previous
    f.sim.frames(1);
    EXPECT_EQ(f.page(), kRecordPage1);
    EXPECT_EQ(f.textAt(510, 360), "4");
    EXPECT_EQ(f.textAt(510, 480), "103");
}
INSTANTIATE_TEST_SUITE_P(RecordPages, ReadTheFileAfresh, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "kept" : "drawn"; });

TEST(RecordPages, DeafForTheirFirstFifteenFrames) {
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        RecordFixture f;
        f.goToPage(page);
        // Go back one page and return, so the page under test was created just now.
        if (page == 1) {
            f.sim.press(320, 650);
            f.sim.frames(15);
            f.sim.press(100, 670);
        } else {
            f.sim.press(100, 670);
            f.sim.frames(15);
            f.sim.press(page == 2 ? 320 : 500, page == 2 ? 650 : 670);
        }
        f.sim.frames(14);
        EXPECT_EQ(f.pressEvents(320, 850), Lines{"click"});  // 15 frames after creation
        const Lines events = f.pressEvents(320, 850);
        EXPECT_NE(std::find(events.begin(), events.end(), "room rm_start"), events.end());
    }
}

// Page 1 clicks after it has acted, pages 2 to 4 before.
TEST(RecordPages, ClickOrder) {
    RecordFixture f;
    EXPECT_EQ(f.pressEvents(320, 650),
              (Lines{"create obj_record_control2", "destroy obj_record_control", "click"}));
    f.sim.frames(15);
    EXPECT_EQ(f.pressEvents(500, 670),
              (Lines{"click", "create obj_record_control3", "destroy obj_record_control2"}));
    f.sim.frames(15);
    EXPECT_EQ(f.pressEvents(500, 670),
              (Lines{"click", "create obj_record_control4", "destroy obj_record_control3"}));
    f.sim.frames(15);
    EXPECT_EQ(f.pressEvents(100, 660),
              (Lines{"click", "create obj_record_control3", "destroy obj_record_control4"}));
    f.sim.frames(15);
    EXPECT_EQ(f.pressEvents(100, 660),
              (Lines{"click", "create obj_record_control2", "destroy obj_record_control3"}));
    f.sim.frames(15);
    EXPECT_EQ(f.pressEvents(100, 660),
              (Lines{"click", "create obj_record_control", "destroy obj_record_control2"}));
    f.sim.frames(15);
    EXPECT_EQ(f.pressEvents(320, 850),
              (Lines{"click", "destroy obj_record_control", "room rm_start",
                     "create obj_start_control", "powersave off"}));
}

// Columns: page the press is made on (1 to 4), press x, press y, what it does: "" only clicks,
// "page N" opens page N, "facebook" starts a record share controller, "continue" leaves for the
// main menu.
struct BandCase {
    int page;
    double x, y;
    std::string effect;
};

class RecordBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(RecordBands, PressActsOnlyInsideItsBand) {
    const BandCase c = GetParam();
    RecordFixture f;
    f.goToPage(c.page);
    const Lines events = f.pressEvents(c.x, c.y);
    std::string effect;
    for (const auto& e : events) {
        if (e == "room rm_start") effect = "continue";
        if (e == std::string("create ") + kRecordShareName) effect = "facebook";
        if (e.rfind("create obj_record_control", 0) == 0) {
            const std::string page = e.substr(std::string("create obj_record_control").size());
            effect = "page " + (page.empty() ? std::string("1") : page);
        }
    }
    EXPECT_EQ(effect, c.effect) << "page " << c.page << " press at " << c.x << "," << c.y;
    EXPECT_EQ(std::count(events.begin(), events.end(), "click"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    PageOne, RecordBands,
    ::testing::Values(BandCase{1, 320, 600, ""}, BandCase{1, 320, 601, "page 2"},
                      BandCase{1, 0, 650, "page 2"}, BandCase{1, 100, 630, "page 2"},
                      BandCase{1, 639, 698, "page 2"}, BandCase{1, 320, 699, ""},
                      BandCase{1, 320, 700, ""}, BandCase{1, 320, 701, "facebook"},
                      BandCase{1, 320, 799, "facebook"}, BandCase{1, 320, 800, ""},
                      BandCase{1, 320, 801, "continue"}, BandCase{1, 0, 899, "continue"},
                      BandCase{1, 320, 900, ""}, BandCase{1, 320, 480, ""}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("page", p.page, "at", p.x, p.y);
    });

INSTANTIATE_TEST_SUITE_P(
    PagesTwoAndThree, RecordBands,
    ::testing::Values(
        BandCase{2, 369, 670, "page 1"}, BandCase{2, 370, 670, ""}, BandCase{2, 371, 670, "page 3"},
        BandCase{2, 100, 645, ""}, BandCase{2, 100, 646, "page 1"}, BandCase{2, 100, 698, "page 1"},
        BandCase{2, 100, 699, ""}, BandCase{2, 500, 645, ""}, BandCase{2, 639, 646, "page 3"},
        BandCase{2, 500, 698, "page 3"}, BandCase{2, 500, 699, ""}, BandCase{2, 320, 630, ""},
        BandCase{2, 320, 700, ""}, BandCase{2, 320, 701, "facebook"}, BandCase{2, 320, 800, ""},
        BandCase{2, 320, 801, "continue"}, BandCase{2, 320, 900, ""},
        BandCase{3, 369, 660, "page 2"}, BandCase{3, 370, 660, ""}, BandCase{3, 371, 660, "page 4"},
        BandCase{3, 500, 699, ""}, BandCase{3, 0, 750, "facebook"},
        BandCase{3, 639, 850, "continue"}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("page", p.page, "at", p.x, p.y);
    });

INSTANTIATE_TEST_SUITE_P(
    PageFour, RecordBands,
    ::testing::Values(BandCase{4, 100, 645, ""}, BandCase{4, 100, 646, "page 3"},
                      BandCase{4, 369, 674, "page 3"}, BandCase{4, 100, 675, ""},
                      BandCase{4, 100, 690, ""}, BandCase{4, 100, 698, ""},
                      BandCase{4, 370, 660, ""}, BandCase{4, 371, 660, ""},
                      BandCase{4, 500, 690, ""}, BandCase{4, 320, 700, ""},
                      BandCase{4, 320, 701, "facebook"}, BandCase{4, 320, 800, ""},
                      BandCase{4, 320, 801, "continue"}, BandCase{4, 320, 900, ""}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("page", p.page, "at", p.x, p.y);
    });

TEST(RecordPages, ShareControllersSurvivePageTurnsAndEndOnContinue) {
    RecordFixture f;  // the social status stays IDLE, so the controllers keep waiting
    Engine& engine = f.sim.app().engine();
    f.sim.press(320, 750);
    f.sim.press(320, 750);
    EXPECT_EQ(engine.count(kRecordShareName), 2);
    EXPECT_EQ(f.page(), kRecordPage1);  // Facebook leaves the page as it is
    f.goToPage(2);
    f.sim.press(500, 670);
    f.sim.frames(15);
    f.sim.press(100, 670);
    f.sim.frames(15);
    EXPECT_EQ(f.page(), kRecordPage2);
    EXPECT_EQ(engine.count(kRecordShareName), 2);
    const Lines events = f.pressEvents(320, 850);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("destroy ") + kRecordShareName),
              2);
    EXPECT_EQ(engine.count(kRecordShareName), 0);
    EXPECT_NE(std::find(events.begin(), events.end(), "room rm_start"), events.end());
}

}  // namespace
}  // namespace vantor
