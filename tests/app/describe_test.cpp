// What each screen says of itself, and the keyboard's focus over it: a whole first training day
// walked by button names only, the rows a description comes from, and the focus's moves.
#include <gtest/gtest.h>

#include <set>

#include "app/describe.hpp"
#include "app/engine.hpp"
#include "sim_support.hpp"

namespace vantor {
namespace {

using test::SimFixture;
using Lines = std::vector<std::string>;

const DescribedItem* named(const Description& d, std::string_view name) {
    for (const DescribedItem* b : d.buttons())
        if (b->name == name) return b;
    return nullptr;
}

// Every live screen's rows: a picture the button table does not label has a name of its own,
// and the press a described button stands for lands on that very row.
void expectRowsDescribed(SimFixture& f) {
    const Description d = f.sim.app().describe();
    for (const Controller* c : f.sim.app().engine().live()) {
        const auto* screen = dynamic_cast<const Screen*>(c);
        if (screen == nullptr) continue;
        for (const Button* row : screen->buttons()) {
            if (row->picture && row->name.empty()) {
                EXPECT_TRUE(buttonLabel(row->picture->name, row->picture->frame))
                    << row->picture->name << " on " << d.title << " has no name";
            }
        }
        for (const DescribedItem* b : d.buttons()) {
            EXPECT_FALSE(b->name.empty()) << "on " << d.title;
            EXPECT_GE(b->centre.x, 0);
            EXPECT_LE(b->centre.x, kScreenUnitsWide);
            const Button* hit = buttonAt(screen->buttons(), Press{b->centre.x, b->centre.y});
            ASSERT_NE(hit, nullptr) << b->name << " on " << d.title;
            EXPECT_EQ(onScreen(hit->band), b->rect) << b->name << " on " << d.title;
        }
    }
}

// Presses the button of that name at the centre the description gives, as a screen reader's
// activation does.
void pressNamed(SimFixture& f, std::string_view name) {
    expectRowsDescribed(f);
    const Description d = f.sim.app().describe();
    const DescribedItem* b = named(d, name);
    ASSERT_NE(b, nullptr) << "no button \"" << name << "\" on " << d.title;
    ASSERT_TRUE(b->armed) << name;
    f.sim.press(b->centre.x, b->centre.y);
    f.sim.frames(20);
}

TEST(Describe, AFirstTrainingDayByButtonNamesOnly) {
    SimFixture f;
    f.sim.frames(20);
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"Main Menu", "Training"},
        {"Training", "Start Today"},
        {"Set", "Done"},
        {"Rest", "Continue"},
        {"Set", "Done"},
        {"Rest", "Continue"},
        {"Set", "Done"},
        {"Feedback", "Just Right"},
        {"Done for Today", "Continue"},
        {"Record", "Next >>>"},
        {"Record", "<<< Previous"},
        {"Record", "Continue"},
        {"Main Menu", "Settings"},
        {"Settings", "Reset Everything"},
        {"Reset Everything", "Main Menu"},
    };
    for (const auto& [title, button] : steps) {
        ASSERT_EQ(f.sim.app().describe().title, title) << "before " << button;
        pressNamed(f, button);
        if (f.sim.platform().dialogs().dialogOpen()) {
            f.sim.answer(10);
            f.sim.frames(20);
        }
    }
    EXPECT_EQ(f.sim.app().describe().title, "Main Menu");
    const std::string save = f.saveText();
    EXPECT_NE(save.find("Total=5\n"), std::string::npos) << save;
}

TEST(Describe, MainMenuInReadingOrderArmedAfterItsDelay) {
    SimFixture f;
    f.sim.frames(1);
    Description d = f.sim.app().describe();
    EXPECT_EQ(d.title, "Main Menu");
    EXPECT_EQ(d.texts(), Lines{"Vantor Chest Workout"});
    Lines names;
    for (const DescribedItem* b : d.buttons()) {
        names.push_back(b->name);
        EXPECT_FALSE(b->armed) << b->name;
    }
    // Presses test Facebook first; reading goes left to right along the bottom row.
    EXPECT_EQ(names, (Lines{"Training", "Full Version", "Record", "More Apps", "Settings",
                            "Vantor on Facebook"}));
    EXPECT_EQ(d.buttons().back()->rect, (Rect{430, 815, 640, 900}));
    f.sim.frames(15);
    d = f.sim.app().describe();
    for (const DescribedItem* b : d.buttons()) EXPECT_TRUE(b->armed) << b->name;
}

TEST(Describe, PageTurnsAreNamedByTheirWordsAndChoicesSaySelected) {
    SimFixture f;
    f.sim.script("frames 20\npress 320 780\nframes 20");
    Description d = f.sim.app().describe();
    ASSERT_EQ(d.title, "Record");
    ASSERT_NE(named(d, "Next >>>"), nullptr);
    for (const std::string& t : d.texts()) EXPECT_NE(t, "Next >>>");  // said once, as the button

    f.sim.script("press 320 850\nframes 20\npress 320 857\nframes 2");
    d = f.sim.app().describe();
    ASSERT_EQ(d.title, "Settings");
    std::set<std::string> selected;
    for (const DescribedItem* b : d.buttons()) {
        ASSERT_TRUE(b->selected.has_value() || b->name == "Main Menu" ||
                    b->name == "Reset Everything")
            << b->name;
        if (b->selected.value_or(false)) selected.insert(b->name);
    }
    EXPECT_EQ(selected, (std::set<std::string>{"Difficulty: Easy", "Level 1"}));  // code 111
}

// What the screens say that their pictures show: the day's exercises in words, which set of the
// three and which exercise, a tutorial picture in a sentence; and the settings' choices named
// by group and value, each group's label read right before its choices.
TEST(Describe, ScreensSayWhatTheirPicturesShow) {
    SimFixture f;
    f.sim.script("frames 20\npress 320 637\nanswer 12\nframes 2");  // placed at 112
    const auto words = [&] { return f.sim.app().describe().texts(); };
    const auto has = [&](const std::string& text) {
        const Lines t = words();
        return std::find(t.begin(), t.end(), text) != t.end();
    };
    EXPECT_TRUE(
        has("Set of push-ups for today: 6 regular, 6 with the feet on a bench, 3 inner-chest"))
        << ::testing::PrintToString(words());
    EXPECT_FALSE(has("6x"));
    f.sim.script("press 320 750\nframes 20");  // Start Today
    EXPECT_EQ(words(), Lines{"Set 1 of 3: regular push-ups. Please Complete 6"});
    f.sim.script("press 320 850\nframes 20\npress 320 850\nframes 20");  // Done, Continue
    EXPECT_EQ(words(), Lines{"Set 2 of 3: push-ups with the feet on a bench. Please Complete 6"});
    f.sim.script("press 320 750\nframes 2");  // Tutorial
    const Lines page = words();
    ASSERT_EQ(page.size(), 3u) << ::testing::PrintToString(page);
    EXPECT_EQ(page[0], "Feet On Bench Push Up");
    EXPECT_EQ(page[1], "Starting Position:");
    EXPECT_NE(page[2].find("feet rest up on a bench"), std::string::npos) << page[2];

    SimFixture settings("settings");
    settings.sim.script("frames 20\npress 320 857\nframes 2");
    Lines order;
    for (const DescribedItem& item : settings.sim.app().describe().items)
        order.push_back(item.name);
    const auto at = [&](std::string_view name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_EQ(at("Difficulty: Easy"), at("Adjust Difficulty") + 1)
        << ::testing::PrintToString(order);
    EXPECT_EQ(at("Level 1"), at("Adjust Level") + 1) << ::testing::PrintToString(order);
    EXPECT_EQ(at("Level 8"), at("Level 1") + 7);
}

TEST(Describe, SimulatorLineListsTheScreen) {
    SimFixture f;
    const Lines out = f.run("frames 20\ndescribe");
    EXPECT_EQ(out, (Lines{"screen \"Main Menu\"", "text \"Vantor Chest Workout\"",
                          "button \"Training\" 0 600 640 675 armed",
                          "button \"Full Version\" 0 675 640 745 armed",
                          "button \"Record\" 0 745 640 815 armed",
                          "button \"More Apps\" 0 815 230 900 armed",
                          "button \"Settings\" 235 815 405 900 armed",
                          "button \"Vantor on Facebook\" 430 815 640 900 armed", "end"}));
}

// What a screen's change announces, said once: the rest's seconds at 30, 10 and the last five,
// the set after a rest, an outcome's words.
TEST(Describe, AnnouncementsSayEachChangeOnce) {
    const auto screen = [](long serial, std::string title, Lines texts) {
        Description d;
        d.screen = serial;
        d.title = std::move(title);
        for (std::string& t : texts) {
            DescribedItem item;
            item.name = std::move(t);
            d.items.push_back(std::move(item));
        }
        return d;
    };
    const auto rest = [&](int seconds) {
        return screen(7, "Rest", {"Now Rest For", std::to_string(seconds), "Seconds"});
    };
    const Description set = screen(8, "Set", {"Set 2 of 3: push-ups. Please Complete 6"});
    const Description done = screen(9, "Done for Today", {"You're done for today!"});
    const Description training = screen(3, "Training", {});
    struct Case {
        const Description* before;
        Description now;
        std::string said;
    };
    const Description r31 = rest(31);
    const Description r30 = rest(30);
    const Description r12 = rest(12);
    const Description r2 = rest(2);
    const Description r1 = rest(1);
    const Case cases[] = {
        {&r31, rest(30), "30 seconds of rest left"},
        {&r30, rest(30), ""},  // the same second again
        {&r12, rest(11), ""},
        {&r2, rest(1), "1 second of rest left"},
        {nullptr, rest(10), "10 seconds of rest left"},
        {&r1, set, "The rest is over. Set 2 of 3: push-ups. Please Complete 6"},
        {&training, set, "Set 2 of 3: push-ups. Please Complete 6"},
        {&set, done, "You're done for today!"},
        {&done, done, ""},
        {&set, training, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(announcement(c.before, c.now), c.said)
            << (c.before != nullptr ? c.before->title : "none") << " to " << c.now.title;
}

// The keyboard: nothing focused on a new screen, Tab order with wrap-round, and Enter doing
// exactly what a tap on the focused button does.
TEST(KeyboardFocus, MovesInReadingOrderAndPressesLikeATap) {
    SimFixture keys("keys");
    SimFixture taps("taps");
    keys.sim.frames(20);
    taps.sim.frames(20);
    App& app = keys.sim.app();
    EXPECT_FALSE(app.focusRing());
    EXPECT_FALSE(app.key(FocusKey::Activate));  // nothing focused: nothing pressed
    app.key(FocusKey::Next);
    EXPECT_EQ(app.focusRing(), (Rect{0, 600, 640, 675}));
    app.key(FocusKey::Previous);  // wraps round to the last, Facebook
    EXPECT_EQ(app.focusRing(), (Rect{430, 815, 640, 900}));
    app.key(FocusKey::Next);  // and back to the first
    EXPECT_EQ(app.focusRing(), (Rect{0, 600, 640, 675}));
    app.key(FocusKey::Next);  // Full Version
    const std::optional<Press> press = app.key(FocusKey::Activate);
    ASSERT_TRUE(press);
    EXPECT_EQ(keys.pressEvents(press->x, press->y), taps.pressEvents(320, 710));

    // A new screen starts with nothing focused; the first Next takes its first button.
    keys.sim.press(320, 637);
    keys.sim.answer(10);
    keys.sim.frames(20);
    EXPECT_FALSE(app.focusRing());
    app.key(FocusKey::Next);
    EXPECT_EQ(app.focusRing(), (Rect{0, 700, 640, 800}));  // Start Today
}

}  // namespace
}  // namespace vantor
