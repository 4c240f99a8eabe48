// The screen framework over every screen of the app: each button's image lies over its band and
// is drawn once, where and with the frame its row says; no two bands of a screen overlap. And the
// start-up check that every controller the app creates by name is registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "app/rooms.hpp"
#include "app/screen.hpp"
#include "record/record_pages.hpp"
#include "services/services.hpp"
#include "settings/settings_screens.hpp"
#include "training/training_screens.hpp"
#include "training/training_support.hpp"

namespace vantor {
namespace {

using namespace test;

// Columns: two spans, whether some value lies in both. The no-overlap check below relies on it.
struct OverlapCase {
    Span a, b;
    bool overlap;
};

TEST(Span, OverlapsOnlyWhenSomeValueLiesInBoth) {
    const OverlapCase cases[] = {
        {Span::open(600, 700), Span::lowClosed(700, 800), false},  // touching at 700
        {Span::lowClosed(700, 800), Span::lowClosed(800, 900), false},
        {Span::open(600, 700), Span::open(650, 750), true},
        {Span::below(230), Span::open(235, 405), false},
        {Span::above(370), Span::below(370), false},
        {Span::above(430), Span::any(), true},
    };
    for (const OverlapCase& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << c.a.lo << ".." << c.a.hi << " " << c.b.lo;
        EXPECT_EQ(c.b.overlaps(c.a), c.overlap) << c.a.lo << ".." << c.a.hi << " " << c.b.lo;
    }
}

// The rows of every live screen against the frame just drawn.
struct Tour {
    explicit Tour(const std::string& save) : f("tour", defaultClock(), folderWith("tour", save)) {}

    // Runs script lines, then checks the screens live after them.
    void go(const std::string& script) {
        f.sim.script(script);
        check();
    }

    void check() {
        const std::string shown = f.sim.show();
        for (const Controller* c : f.sim.app().engine().live()) {
            const auto* screen = dynamic_cast<const Screen*>(c);
            if (!screen) continue;
            SCOPED_TRACE(screen->name());
            seen.insert(screen->name());
            const auto rows = screen->buttons();
            for (std::size_t i = 0; i < rows.size(); ++i)
                for (std::size_t j = i + 1; j < rows.size(); ++j)
                    EXPECT_FALSE(rows[i]->band.overlaps(rows[j]->band))
                        << "rows " << i << ", " << j;
            for (const Button* row : rows) {
                if (!row->picture) continue;
                const Point at = row->pictureAt();
                EXPECT_TRUE(row->band.contains(Press{at.x, at.y})) << row->picture->name;
                const std::string draw = "image " + std::string(row->picture->name) + " " +
                                         std::to_string(row->picture->frame) + " " +
                                         numberText(at.x) + " " + numberText(at.y) + "\n";
                std::size_t times = 0;
                for (auto p = shown.find(draw); p != std::string::npos; p = shown.find(draw, p + 1))
                    ++times;
                EXPECT_EQ(times, 1u) << draw;
            }
        }
    }

    SimFixture f;
    std::set<std::string> seen;
};

// Every screen of the app, reached the way a user reaches it.
TEST(ScreenRows, EveryButtonsImageLiesOverItsBandAndIsDrawnFromItsRow) {
    std::set<std::string> seen;

    Tour level(answeredWithCode("131"));
    level.go("frames 20");
    level.go("press 320 780\nframes 15");  // record page 1
    level.go("press 320 650\nframes 15");
    level.go("press 500 670\nframes 15");
    level.go("press 500 670\nframes 15");  // page 4
    level.go("press 320 850\nframes 15");  // main menu
    level.go("press 320 850");             // settings
    level.go("press 140 430");             // Easy: the rows are built anew
    level.go("press 320 750\nframes 15");  // reset confirmation
    level.go("press 320 850\nframes 15");  // restart
    level.go("press 320 640");             // training overview
    level.go("press 320 750\nframes 15");  // set 1
    for (const char* set : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("set ") + set);
        level.go("press 320 750");             // its tutorial
        level.go("press 320 850\nframes 15");  // Done: back to the set
        level.go("press 320 850\nframes 15");  // a rest, or after set 3 the feedback screen
        level.go("press 320 850\nframes 15");  // next set, or level complete (131, Too Easy)
    }
    seen.insert(level.seen.begin(), level.seen.end());

    // Done for today (121, Just Right) and program complete (833, Too Easy).
    for (const auto& [code, answerY] :
         {std::pair<std::string, double>{"121", 750}, std::pair<std::string, double>{"833", 850}}) {
        Tour day(answeredWithCode(code));
        enterTraining(day.f);
        reachFeedback(day.f);
        waitArmed(day.f);
        day.f.sim.press(kX, answerY);
        day.check();
        seen.insert(day.seen.begin(), day.seen.end());
    }

    const std::set<std::string> every{"obj_start_control",
                                      "obj_training_control",
                                      "obj_training_control_2",
                                      "obj_training_control_3",
                                      "obj_training_control_4",
                                      "obj_training_control_5",
                                      "obj_training_control_6",
                                      "obj_training_control_7",
                                      "obj_pushup_tutorial_control",
                                      "obj_benchpushup_tutorial_control",
                                      "obj_innerchest_tutorial_control",
                                      "obj_record_control",
                                      "obj_record_control2",
                                      "obj_record_control3",
                                      "obj_record_control4",
                                      "obj_setting_control",
                                      "obj_reset_control"};
    EXPECT_EQ(seen, every);
}

// The registrations the shell makes, with some left out.
Registry registryWithout(bool settings, bool services) {
    Registry registry;
    addRoomTable(registry);
    addTrainingScreens(registry);
    addRecordPages(registry);
    if (settings) addSettingsScreens(registry);
    if (services) addServices(registry);
    return registry;
}

std::string failureOf(const Registry& registry) {
    try {
        requireControllers(registry);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

TEST(ControllerNames, EveryNameTheAppCreatesIsRegistered) {
    EXPECT_EQ(failureOf(registryWithout(true, true)), "");
}

TEST(ControllerNames, AMissingOneStopsTheStartNamingIt) {
    EXPECT_EQ(failureOf(registryWithout(false, true)),
              "controllers not registered: obj_setting_control (starts rm_setting)");
    EXPECT_EQ(failureOf(registryWithout(true, false)),
              "controllers not registered: oControl (started with the app); obj_Facebook_Init "
              "(the completion screens' share button); obj_Facebook_Init_record (the record "
              "pages' Facebook button)");
}

}  // namespace
}  // namespace vantor
