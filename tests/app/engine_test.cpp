// The engine's semantics: frame phase order, snapshot dispatch, deferred room switch and
// restart, frame timers and destruction, with small controllers that write what they see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "platform/headless/headless_platform.hpp"
#include "save/ini_store.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

std::vector<std::string>* gLog = nullptr;
void note(const std::string& s) {
    gLog->push_back(s);
}

// Writes every handler call as "name:handler".
class Probe : public Controller {
  public:
    using Controller::Controller;
    void onCreate() override { note(name() + ":create"); }
    void onTimer(int t) override { note(name() + ":timer" + std::to_string(t)); }
    void onPress(const Press&) override { note(name() + ":press"); }
    void onUpdate() override { note(name() + ":update"); }
    void onDraw(Renderer&) override { note(name() + ":draw"); }
    void onDialogAnswer(const DialogAnswer&) override { note(name() + ":answer"); }
    void onEnd() override { note(name() + ":end"); }
};

class Background : public Probe {
  public:
    using Probe::Probe;
    bool roomBound() const override { return false; }
};

// A probe whose press handler runs a test-supplied action, to act on the engine mid-dispatch.
class Actor : public Probe {
  public:
    using Probe::Probe;
    std::function<void(Actor&)> onPressDo;
    std::function<void(Actor&)> onTimerDo;
    void onPress(const Press& p) override {
        Probe::onPress(p);
        if (onPressDo) onPressDo(*this);
        note(name() + ":press-done");
    }
    void onTimer(int t) override {
        Probe::onTimer(t);
        if (onTimerDo) onTimerDo(*this);
    }
    using Controller::destroySelf;
    using Controller::setTimer;
};

class EngineTest : public ::testing::Test {
  protected:
    EngineTest()
        : dir("engine"),
          platform(dir.path(), 46086.0, 1,
                   [this](const std::string& line) { events.push_back(line); }),
          store(dir.path()),
          context{engine, state, platform.platform(), store} {
        gLog = &log;
        registry.add<Probe>("start");
        registry.add<Probe>("training");
        registry.add<Probe>("record");
        registry.add<Probe>("setting");
        registry.add<Probe>("child");
        registry.setStart(Room::Start, "start");
        registry.setStart(Room::Training, "training");
        registry.setStart(Room::Record, "record");
        registry.setStart(Room::Setting, "setting");
        engine.setContext(&context);
        engine.launch();
        log.clear();
    }

    bool run(InputEvents inputs = {}) {
        return engine.runFrame(inputs, platform.platform().renderer);
    }
    // A frame bracketed as the backend's driver does, so that lastDraws() is its draws.
    void frame(InputEvents inputs = {}) {
        platform.beginFrame();
        platform.endFrame(run(std::move(inputs)));
    }

    test::TempDir dir;
    headless::HeadlessPlatform platform;
    Registry registry;
    Engine engine{registry};
    AppState state;
    IniStore store;
    Context context;
    std::vector<std::string> log;
    std::vector<std::string> events;  // what the platform recorded, "@F log ..." lines included
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Throws from its creation handler.
class FailsAtBirth : public Probe {
  public:
    using Probe::Probe;
    void onCreate() override {
        Probe::onCreate();
        throw std::runtime_error("no " + name() + " today");
    }
};

TEST_F(EngineTest, FramePhasesRunInputsTimersUpdatesDraws) {
    auto& a = engine.create<Actor>("a");
    a.setTimer(0, 1);
    log.clear();
    run({Press{1, 1}, DialogAnswer{1, true, 3}});
    EXPECT_EQ(log, (std::vector<std::string>{"start:press", "a:press",
                                             "a:press-done",              // press, creation order
                                             "start:answer", "a:answer",  // then the dialog answer
                                             "a:timer0",                  // timers
                                             "start:update", "a:update",  // updates
                                             "start:draw", "a:draw"}));   // draws
    EXPECT_EQ(engine.frame(), 1);
}

TEST_F(EngineTest, PressGoesOnlyToControllersLiveWhenDispatched) {
    auto& a = engine.create<Actor>("a");
    auto& victim = engine.create<Probe>("victim");
    a.onPressDo = [&](Actor&) {
        engine.create("child");  // created during the dispatch: misses this press
        engine.destroy(victim);  // destroyed during it: gets nothing more
    };
    log.clear();
    run({Press{}});
    EXPECT_EQ(log,
              (std::vector<std::string>{"start:press", "a:press", "child:create", "victim:end",
                                        "a:press-done", "start:update", "a:update", "child:update",
                                        "start:draw", "a:draw", "child:draw"}));
    log.clear();
    a.onPressDo = nullptr;
    run({Press{}});
    EXPECT_EQ(log[2], "a:press-done");
    EXPECT_EQ(log[3], "child:press");
}

TEST_F(EngineTest, RoomSwitchWaitsForTheHandlerAndEndsOnlyScreens) {
    auto& bg = engine.create<Background>("ads");
    auto& a = engine.create<Actor>("a");
    a.onPressDo = [&](Actor&) {
        engine.switchRoom(Room::Training);
        note("still in " + std::string(roomName(*engine.room())));
    };
    log.clear();
    run({Press{}});
    const std::vector<std::string> head(log.begin(), log.begin() + 8);
    EXPECT_EQ(head,
              (std::vector<std::string>{"start:press", "ads:press", "a:press", "still in rm_start",
                                        "a:press-done", "start:end", "a:end", "training:create"}));
    EXPECT_EQ(*engine.room(), Room::Training);
    EXPECT_TRUE(bg.alive());
    EXPECT_EQ(engine.count("training"), 1);
}

TEST_F(EngineTest, RestartEntersStartAgainAndKeepsBackgroundControllers) {
    engine.create<Background>("ads");
    engine.switchRoom(Room::Setting);
    run();  // requests made outside a handler apply at the next handler's end
    auto& a = engine.create<Actor>("a");
    a.onPressDo = [&](Actor&) {
        engine.switchRoom(Room::Record);
        engine.restart();  // a restart outranks a switch
    };
    run({Press{}});
    EXPECT_EQ(*engine.room(), Room::Start);
    EXPECT_EQ(engine.count("ads"), 1);
    EXPECT_EQ(engine.count("start"), 1);
    EXPECT_EQ(engine.count("record"), 0);
    EXPECT_EQ(engine.count("a"), 0);
}

TEST_F(EngineTest, TimerSetToNFiresOnceNFramesLater) {
    auto& a = engine.create<Actor>("a");
    a.setTimer(0, 3);
    a.setTimer(1, 1);
    std::vector<long> fired0, fired1;
    a.onTimerDo = [&](Actor&) {};
    const long start = engine.frame();
    for (int i = 0; i < 8; ++i) {
        log.clear();
        run();
        for (const auto& l : log) {
            if (l == "a:timer0") fired0.push_back(engine.frame() - start);
            if (l == "a:timer1") fired1.push_back(engine.frame() - start);
        }
    }
    EXPECT_EQ(fired0, (std::vector<long>{3}));
    EXPECT_EQ(fired1, (std::vector<long>{1}));
}

TEST_F(EngineTest, TimerResetInsideItsHandlerRepeats) {
    auto& a = engine.create<Actor>("a");
    a.setTimer(0, 2);
    a.onTimerDo = [](Actor& self) { self.setTimer(0, 2); };
    int fired = 0;
    for (int i = 0; i < 10; ++i) {
        log.clear();
        run();
        for (const auto& l : log) fired += l == "a:timer0";
    }
    EXPECT_EQ(fired, 5);
}

TEST_F(EngineTest, DestroyedControllerFinishesItsHandlerThenGetsNothing) {
    auto& a = engine.create<Actor>("a");
    a.setTimer(0, 1);
    a.onPressDo = [](Actor& self) { self.destroySelf(); };
    log.clear();
    run({Press{}, Press{}});
    EXPECT_EQ(log, (std::vector<std::string>{"start:press", "a:press", "a:end", "a:press-done",
                                             "start:press", "start:update", "start:draw"}));
    EXPECT_EQ(engine.count("a"), 0);
}

// A handler that throws is logged and the frame goes on; the nesting count comes down again, so
// a room switch asked later is still applied.
TEST_F(EngineTest, ThrowingHandlerIsLoggedAndLaterSwitchesStillApply) {
    auto& a = engine.create<Actor>("a");
    a.onPressDo = [](Actor&) { throw std::runtime_error("boom"); };
    log.clear();
    run({Press{}});
    EXPECT_EQ(events, (std::vector<std::string>{"@0 log \"the press handler of a failed: boom\""}));
    EXPECT_EQ(log, (std::vector<std::string>{"start:press", "a:press", "start:update", "a:update",
                                             "start:draw", "a:draw"}));
    a.onPressDo = [&](Actor&) { engine.switchRoom(Room::Record); };
    run({Press{}});
    EXPECT_EQ(*engine.room(), Room::Record);
    EXPECT_EQ(engine.count("record"), 1);
}

// A throw in a nested handler ends the outermost one, which the log names; the request that
// handler made before the throw is applied when it ends.
TEST_F(EngineTest, ThrowInANestedHandlerEndsTheOutermostAndItsRequestsApply) {
    registry.add<FailsAtBirth>("fragile");
    auto& a = engine.create<Actor>("a");
    a.onPressDo = [&](Actor&) {
        engine.switchRoom(Room::Setting);
        engine.create("fragile");
    };
    log.clear();
    run({Press{}});
    EXPECT_TRUE(has(events, "@0 log \"the press handler of a failed: no fragile today\""));
    EXPECT_FALSE(has(log, "a:press-done"));
    EXPECT_EQ(*engine.room(), Room::Setting);
    EXPECT_EQ(engine.count("setting"), 1);
}

// A room whose starting controller throws is still entered; the next request applies too.
TEST_F(EngineTest, ThrowWhileEnteringARoomIsLoggedAndTheNextSwitchApplies) {
    registry.add<FailsAtBirth>("training");
    auto& a = engine.create<Actor>("a");
    a.onPressDo = [&](Actor&) { engine.switchRoom(Room::Training); };
    run({Press{}});
    EXPECT_TRUE(has(events, "@0 log \"the room switch failed: no training today\""));
    EXPECT_EQ(*engine.room(), Room::Training);
    engine.create<Actor>("b").onPressDo = [&](Actor&) { engine.restart(); };
    run({Press{}});
    EXPECT_EQ(*engine.room(), Room::Start);
    EXPECT_EQ(engine.count("start"), 1);
    EXPECT_EQ(engine.count("training"), 0);
}

// Kept frames. A still controller draws one text a frame from what it holds and has no update
// of its own; the frame after the one that changed something keeps the last frame's draws when
// the renderer keeps frames, and draws when anything a draw may depend on happened.
class Still : public Controller {
  public:
    using Controller::Controller;
    int draws = 0;
    int* tally = nullptr;  // counts draws where the test can still read them after a destroy
    int shown = 0;  // what its draws show; tests change it between frames only through handlers
    bool throwsInDraw = false;
    void onPress(const Press&) override {}
    void onDraw(Renderer& r) override {
        ++draws;
        if (tally) ++*tally;
        r.text(Font::Text, 10, 10, Align::Left, Color::Black, std::to_string(shown));
        if (throwsInDraw) throw std::runtime_error("torn");
    }
    using Controller::destroySelf;
    using Controller::setTimer;
};
// An update of its own that reads only what handlers change: no reason to draw.
class Deriving : public Still {
  public:
    using Still::Still;
    void onUpdate() override {}
};
class Moving : public Still {
  public:
    using Still::Still;
    Refresh refresh() const override { return Refresh::EveryFrame; }
    void onUpdate() override {}
};

struct KeptFrameCase {
    const char* what;
    std::function<void(Engine&, Still&, InputEvents&)> between;  // before the frame looked at
    bool drawn;
};

TEST_F(EngineTest, AFrameInWhichNothingChangedKeepsTheLastDraws) {
    const KeptFrameCase cases[] = {
        {"nothing", [](Engine&, Still&, InputEvents&) {}, false},
        {"a press no one acts on", [](Engine&, Still&, InputEvents& in) { in.push_back(Press{}); },
         true},
        {"a dialog answer",
         [](Engine&, Still&, InputEvents& in) {
             in.push_back(DialogAnswer{1, false, 0});
         },
         true},
        {"a timer due", [](Engine&, Still& s, InputEvents&) { s.setTimer(2, 1); }, true},
        {"a timer set for later", [](Engine&, Still& s, InputEvents&) { s.setTimer(2, 5); }, false},
        {"a controller created", [](Engine& e, Still&, InputEvents&) { e.create<Still>("other"); },
         true},
        {"a controller ended",
         [](Engine& e, Still&, InputEvents&) { e.destroy(e.create<Still>("other")); }, true},
        {"an explicit invalidate", [](Engine& e, Still&, InputEvents&) { e.invalidate(); }, true},
        {"a wake, which only runs the frame", [](Engine& e, Still&, InputEvents&) { e.wake(); },
         false},
    };
    for (const KeptFrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine.destroyAll("start");
        Still& still = engine.create<Still>("still");
        frame();          // draws: a controller was created
        still.shown = 7;  // unseen by the engine, so a kept frame still shows the old value
        InputEvents inputs;
        c.between(engine, still, inputs);
        const int before = still.draws;
        frame(std::move(inputs));
        EXPECT_EQ(still.draws - before, c.drawn ? 1 : 0);
        EXPECT_EQ(platform.lastDraws().at(0).text, c.drawn ? "7" : "0");
        engine.destroyAll("still");
        engine.destroyAll("other");
    }
}

// The per-controller declaration: an update of one's own changes nothing drawn unless the
// controller says it changes every frame, and then every frame draws while it lives.
TEST_F(EngineTest, OnlyAControllerDeclaredEveryFrameDrawsEveryFrame) {
    engine.destroyAll("start");
    Still& deriving = engine.create<Deriving>("deriving");
    frame();
    deriving.shown = 1;
    frame();
    EXPECT_EQ(platform.lastDraws().at(0).text, "0");
    EXPECT_EQ(engine.nextDue(), Engine::kNever);

    Moving& moving = engine.create<Moving>("moving");
    int movingDraws = 0;
    moving.tally = &movingDraws;
    frame();
    const int before = movingDraws;
    frame();
    frame();
    EXPECT_EQ(movingDraws - before, 2);
    EXPECT_EQ(engine.nextDue(), engine.frame() + 1);
    engine.destroy(moving);
    frame();
    frame();
    EXPECT_EQ(movingDraws - before, 2);
}

// A failed draw is drawn (and logged) again.
TEST_F(EngineTest, AFrameAfterAFailedDrawDrawsAgain) {
    engine.destroyAll("start");
    Still& failing = engine.create<Still>("failing");
    failing.throwsInDraw = true;
    frame();
    frame();
    EXPECT_EQ(failing.draws, 2);
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "@0 log \"the draw handler of failing failed: torn\""),
              2);
}

}  // namespace
}  // namespace vantor
