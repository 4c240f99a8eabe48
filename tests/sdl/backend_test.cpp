// The window backend run headless (dummy video and audio, software renderer): start-up, the
// data folder, how presses map to screen units, and overlays taking presses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "platform/sdl/sdl_atspi_wait.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "shell/frame_beat.hpp"
#include "test_support.hpp"

#if __has_include(<glib.h>)
#include <glib.h>
#define VANTOR_TEST_GLIB 1
#endif

namespace vantor::sdl {
namespace {

int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

std::vector<Press> pressesIn(const InputEvents& events) {
    std::vector<Press> out;
    for (const InputEvent& e : events) {
        if (const auto* p = std::get_if<Press>(&e)) out.push_back(*p);
    }
    return out;
}

std::vector<DialogAnswer> answersIn(const InputEvents& events) {
    std::vector<DialogAnswer> out;
    for (const InputEvent& e : events) {
        if (const auto* a = std::get_if<DialogAnswer>(&e)) out.push_back(*a);
    }
    return out;
}

class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::freshDir("sdl");
        SdlOptions options;
        options.dataDir = dir_ / "data";
        options.showNotification = [this](const Reminder& r) {
            shown_.push_back(r);
            return true;
        };
        options.ticks = [this] { return ticks_; };
        backend_.emplace(std::move(options));
        ASSERT_TRUE(backend_->start());
    }
    void TearDown() override {
        backend_.reset();
        if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }

    SdlBackend& backend() { return *backend_; }

    // SDL hands addresses to xdg-open: a stand-in first on PATH (until the test ends) writes
    // down what it got in the file returned.
    std::filesystem::path standInUrlHandler() {
        const auto bin = dir_ / "bin";
        const auto opened = dir_ / "opened";
        std::filesystem::create_directories(bin);
        test::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.string() +
                                              ".tmp\" && mv \"" + opened.string() + ".tmp\" \"" +
                                              opened.string() + "\"\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + oldPath_).c_str(), 1);
        return opened;
    }
    // The opener runs as a child process: wait for its file as long as a loaded machine may need.
    static std::string waitForFile(const std::filesystem::path& file) {
        for (int i = 0; i < 1200 && !std::filesystem::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return test::readFile(file);
    }

    InputEvents poll() {
        InputEvents events;
        EXPECT_TRUE(backend().pollInputs(events));
        return events;
    }
    // Paints a frame, which also lays out the overlay showing.
    void paint() {
        backend().beginFrame();
        backend().endFrame(true);
    }
    void resizeWindow(int w, int h) {
        SDL_SetWindowSize(backend().window(), w, h);
        poll();
    }
    void mouse(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(backend().window());
        e.button.which = which;
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void finger(float x, float y) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.windowID = SDL_GetWindowID(backend().window());
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    // A press in screen units, sent as a finger on the current window.
    void pressAt(double x, double y) {
        finger(static_cast<float>(x / kScreenWidth), static_cast<float>(y / kScreenHeight));
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(backend().window());
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    std::filesystem::path dir_;
    std::string oldPath_;
    std::optional<SdlBackend> backend_;
    std::vector<Reminder> shown_;
    std::uint64_t ticks_ = 0;
};

TEST_F(BackendTest, StartsHeadlessWithAPrivateDataFolder) {
    EXPECT_EQ(backend().platform().dataDir, dir_ / "data");
    EXPECT_EQ(modeOf(dir_ / "data"), 0700);
    EXPECT_TRUE(backend().renderer().fontsReady());
    paint();
    EXPECT_EQ(backend().framesPainted(), 1u);
    paint();  // nothing changed: the window already shows it
    EXPECT_EQ(backend().framesPainted(), 1u);
    backend().platform().renderer.text(Font::Title, 320, 80, Align::Center, Color::Black, "x");
    backend().endFrame(true);
    EXPECT_EQ(backend().framesPainted(), 2u);
}

// Nothing of audio runs until the first click, and it goes again after a silence, so an idle
// window has no audio threads; every click still sounds.
// The dummy display is 1024 x 768, where the usual 800-pixel-high window would stick out.
TEST_F(BackendTest, TheWindowOpensWithinTheDisplaysUsableArea) {
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(backend_->window()), &usable),
              0);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(backend_->window(), &x, &y);
    SDL_GetWindowSize(backend_->window(), &w, &h);
    EXPECT_GE(x, usable.x);
    EXPECT_GE(y, usable.y);
    EXPECT_LE(x + w, usable.x + usable.w);
    EXPECT_LE(y + h, usable.y + usable.h);
    EXPECT_LT(w, h);
}

TEST_F(BackendTest, AudioOpensAtTheFirstClickAndClosesAfterASilence) {
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_FALSE(backend().sound().hasDevice());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        backend().platform().sound.click();
        ASSERT_TRUE(backend().sound().hasDevice());
        backend().platform().sound.click();
        ticks_ += ClickSound::kCloseAfterMs - 1;
        for (int i = 0; i < 20; ++i) {
            paint();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(backend().sound().hasDevice()) << "closed before the silence was long enough";
        ticks_ += 1;
        // Closing may finish on SDL's audio thread: wait for it as long as a loaded machine may
        // need (the silence itself is counted on the injected ticks, not on this wait).
        for (int i = 0; i < 3000 && backend().sound().hasDevice(); ++i) {
            paint();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(backend().sound().hasDevice());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
}

// A frame is painted only when its draws differ from what the window shows, in any way.
// Columns: the second frame's draws after a first frame of two texts and an image.
struct RepaintCase {
    const char* name;
    std::vector<DrawCommand> second;
    bool painted;
};

void PrintTo(const RepaintCase& c, std::ostream* os) {
    *os << c.name;
}

DrawCommand textAt(double x, double y, std::string text, Font font = Font::Text) {
    return {DrawCommand::Kind::Text, font, Align::Center, Color::Black, x, y, std::move(text), 0};
}
DrawCommand imageAt(double x, double y, std::string name, int frame = 0) {
    return {DrawCommand::Kind::Image, Font::Text, Align::Center, Color::Black, x, y,
            std::move(name),          frame};
}
const std::vector<DrawCommand> kFirstFrame = {textAt(320, 230, "Vantor Chest Workout", Font::Title),
                                              imageAt(320, 637, "training"),
                                              textAt(510, 330, "4321")};

class Repaint : public BackendTest, public ::testing::WithParamInterface<RepaintCase> {
  protected:
    void draw(const std::vector<DrawCommand>& commands) {
        DrawList list;
        for (const DrawCommand& c : commands) {
            if (c.kind == DrawCommand::Kind::Text) {
                list.text(c.font, c.x, c.y, c.align, c.color, c.text);
            } else {
                list.image(c.text, c.frame, c.x, c.y);
            }
        }
        backend().beginFrame();
        list.replay(backend().platform().renderer);
        backend().endFrame(true);
    }
};

TEST_P(Repaint, OnlyWhenTheDrawsDiffer) {
    const RepaintCase& c = GetParam();
    draw(kFirstFrame);
    draw(kFirstFrame);
    const std::uint64_t before = backend().framesPainted();
    draw(c.second);
    EXPECT_EQ(backend().framesPainted(), before + (c.painted ? 1 : 0));
    EXPECT_EQ(backend().shown().commands(), c.second);
    draw(c.second);  // the window shows it now
    EXPECT_EQ(backend().framesPainted(), before + (c.painted ? 1 : 0));
    // A frame the app did not draw is the one shown: nothing is painted and nothing changes.
    backend().beginFrame();
    backend().endFrame(false);
    EXPECT_EQ(backend().framesPainted(), before + (c.painted ? 1 : 0));
    EXPECT_EQ(backend().shown().commands(), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, Repaint,
    ::testing::Values(
        RepaintCase{"same", kFirstFrame, false},
        RepaintCase{
            "text_changed", {kFirstFrame[0], kFirstFrame[1], textAt(510, 330, "4322")}, true},
        RepaintCase{"text_moved", {kFirstFrame[0], kFirstFrame[1], textAt(510, 331, "4321")}, true},
        RepaintCase{"font_changed",
                    {textAt(320, 230, "Vantor Chest Workout", Font::Heading), kFirstFrame[1],
                     kFirstFrame[2]},
                    true},
        RepaintCase{"image_frame_changed",
                    {kFirstFrame[0], imageAt(320, 637, "training", 1), kFirstFrame[2]},
                    true},
        RepaintCase{"one_draw_fewer", {kFirstFrame[0], kFirstFrame[1]}, true},
        RepaintCase{"one_draw_more",
                    {kFirstFrame[0], kFirstFrame[1], kFirstFrame[2], textAt(1, 2, "more")},
                    true},
        RepaintCase{"same_draws_reordered", {kFirstFrame[1], kFirstFrame[0], kFirstFrame[2]}, true},
        RepaintCase{"nothing", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame that changes only some draws is painted over the picture the window holds, in the
// part those draws covered and cover now: the picture is the one a whole repaint makes, pixel
// for pixel, at whole and fractional scales, whatever else lies over or under the change.
struct PartCase {
    const char* name;
    int windowW;
    int windowH;
    std::vector<DrawCommand> first;
    std::vector<DrawCommand> second;
    std::optional<Rect> focus;  // the keyboard's ring over both frames
    bool inPart;                // painted in part (else whole)
    bool sideButton = false;    // a button of the window's beside the screen
};

void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.name;
}

DrawCommand countAt(double y, std::string count) {
    return textAt(320, y, std::move(count), Font::Count);
}

const std::vector<DrawCommand> kRestLike = {
    textAt(320, 80, "Rest", Font::Title), imageAt(320, 330, "pushup_small"),
    textAt(320, 610, "Next: set 2", Font::Heading), imageAt(320, 980, "continue")};

std::vector<DrawCommand> with(std::vector<DrawCommand> draws, std::size_t at, DrawCommand d) {
    draws.insert(draws.begin() + static_cast<std::ptrdiff_t>(at), std::move(d));
    return draws;
}

class PaintedInPart : public BackendTest, public ::testing::WithParamInterface<PartCase> {
  protected:
    void draw(const std::vector<DrawCommand>& commands) {
        backend().beginFrame();
        for (const DrawCommand& c : commands) replay(c, backend().platform().renderer);
        backend().endFrame(true);
    }
    std::vector<Uint32> pixels() {
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(backend().sdlRenderer(), &w, &h);
        std::vector<Uint32> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        EXPECT_EQ(SDL_RenderReadPixels(backend().sdlRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       out.data(), w * 4),
                  0);
        return out;
    }
};

TEST_P(PaintedInPart, ShowsWhatAWholeRepaintShows) {
    const PartCase& c = GetParam();
    resizeWindow(c.windowW, c.windowH);
    backend().showFocus(c.focus);
    if (c.sideButton) backend().sideButtons().add(SideButton{"Your data", SDLK_F2, {}});
    draw(c.first);
    const std::uint64_t before = backend().framesPaintedInPart();
    draw(c.second);
    EXPECT_EQ(backend().framesPaintedInPart(), before + (c.inPart ? 1 : 0));
    const std::vector<Uint32> inPart = pixels();
    // The window asks for its whole picture again: painted whole from the same draws.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(backend().window());
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    poll();
    const std::uint64_t painted = backend().framesPainted();
    draw(c.second);
    ASSERT_EQ(backend().framesPainted(), painted + 1);
    const std::vector<Uint32> whole = pixels();
    ASSERT_EQ(inPart.size(), whole.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differ += inPart[i] != whole[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "pixels that differ from a whole repaint";
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, PaintedInPart,
    ::testing::Values(
        PartCase{"countdown", 450, 800, with(kRestLike, 2, countAt(470, "12")),
                 with(kRestLike, 2, countAt(470, "11")), std::nullopt, true},
        PartCase{"count_grows_narrower", 450, 800, with(kRestLike, 2, countAt(470, "10")),
                 with(kRestLike, 2, countAt(470, "9")), std::nullopt, true},
        PartCase{"count_under_a_later_image", 450, 800, with(kRestLike, 1, countAt(330, "12")),
                 with(kRestLike, 1, countAt(330, "11")), std::nullopt, true},
        PartCase{"image_frame", 450, 800, with(kRestLike, 4, imageAt(320, 800, "easy", 0)),
                 with(kRestLike, 4, imageAt(320, 800, "easy", 1)), std::nullopt, true},
        PartCase{"under_the_focus_ring", 450, 800, with(kRestLike, 2, countAt(470, "12")),
                 with(kRestLike, 2, countAt(470, "11")), Rect{150, 400, 490, 540}, true},
        PartCase{"half_size_window", 320, 568, with(kRestLike, 2, countAt(470, "12")),
                 with(kRestLike, 2, countAt(470, "11")), std::nullopt, true},
        PartCase{"wide_window", 1000, 700, with(kRestLike, 2, countAt(470, "8")),
                 with(kRestLike, 2, countAt(470, "7")), std::nullopt, true},
        PartCase{"over_the_buttons_beside_the_screen", 450, 800,
                 with(kRestLike, 3, countAt(990, "12")), with(kRestLike, 3, countAt(990, "11")),
                 std::nullopt, true, true},
        PartCase{"a_draw_more", 450, 800, kRestLike, with(kRestLike, 2, countAt(470, "12")),
                 std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The window asks for its picture again (uncovered, resized, shown, restored, its textures
// lost): the next frame repaints although the app drew nothing new. So does anything the backend
// draws over the app that arrives between the app's frames: the banner.
struct WindowEventCase {
    const char* name;
    Uint32 type;
    Uint8 windowEvent;  // for SDL_WINDOWEVENT
    bool repaints;
};

class WindowEvents : public BackendTest, public ::testing::WithParamInterface<WindowEventCase> {};

TEST_P(WindowEvents, RepaintWhatTheAppKept) {
    const WindowEventCase& c = GetParam();
    poll();  // the window's own events of its opening
    paint();
    backend().beginFrame();
    backend().endFrame(false);
    const std::uint64_t before = backend().framesPainted();
    SDL_Event e{};
    e.type = c.type;
    e.window.windowID = SDL_GetWindowID(backend().window());
    e.window.event = c.windowEvent;
    SDL_PushEvent(&e);
    poll();
    backend().beginFrame();
    backend().endFrame(false);
    EXPECT_EQ(backend().framesPainted(), before + (c.repaints ? 1 : 0));
    backend().beginFrame();
    backend().endFrame(false);  // once
    EXPECT_EQ(backend().framesPainted(), before + (c.repaints ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, WindowEvents,
    ::testing::Values(
        WindowEventCase{"exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, true},
        WindowEventCase{"size_changed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, true},
        WindowEventCase{"shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, true},
        WindowEventCase{"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, true},
        WindowEventCase{"render_targets_reset", SDL_RENDER_TARGETS_RESET, 0, true},
        WindowEventCase{"render_device_reset", SDL_RENDER_DEVICE_RESET, 0, true},
        WindowEventCase{"moved", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED, false},
        WindowEventCase{"focus_gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendTest, TheBannerArrivingRepaintsAKeptFrame) {
    poll();
    paint();
    const std::uint64_t before = backend().framesPainted();
    backend().ads().addBanner();
    backend().beginFrame();
    backend().endFrame(false);
    EXPECT_EQ(backend().framesPainted(), before + 1);
    EXPECT_TRUE(backend().ads().bannerShown());
    backend().beginFrame();
    backend().endFrame(false);
    EXPECT_EQ(backend().framesPainted(), before + 1);
}

// A sleep of the test's own that ends by `at`, so that a loop that asks the clock whether to go
// on asks it again then: the window itself sleeps until something comes.
class Until final : public WaitSource {
  public:
    using Clock = std::chrono::steady_clock;
    explicit Until(SdlBackend& backend) : backend_(backend) { backend_.addWaitSource(*this); }
    ~Until() override { backend_.removeWaitSource(*this); }
    Clock::time_point at = Clock::now();
    int prepare(std::vector<pollfd>&) override {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }
    void dispatch(std::span<const pollfd>) override {}

  private:
    SdlBackend& backend_;
};

// On the main menu nothing is due until the person presses: the window sleeps, woken by nothing
// of its own (no look at the reminders, the clock or the files), and a press wakes it for the
// frame it arrives in.
TEST_F(BackendTest, AsleepOnTheMainMenuUntilAPress) {
    App app(backend().platform());
    app.launch();
    using Clock = std::chrono::steady_clock;
    Until until(backend());
    const auto runFor = [&](std::chrono::milliseconds span) {
        until.at = Clock::now() + span;
        runByTheClock(backend(), app, [&] { return Clock::now() < until.at; });
    };
    runFor(std::chrono::milliseconds(800));  // the menu arms (15 frames)
    // The house interstitial came up at once and is closed.
    ASSERT_TRUE(backend().overlays().isOpen());
    pressAt(InterstitialOverlay::kCloseX, InterstitialOverlay::kCloseY);
    runFor(std::chrono::milliseconds(100));
    ASSERT_FALSE(backend().overlays().isOpen());
    const long ran = app.engine().framesRun();
    const std::uint64_t wakes = backend().wakes();
    runFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(app.engine().framesRun(), ran);
    EXPECT_LE(backend().wakes() - wakes, 1u);  // the test's own, at the end
    EXPECT_GE(backend().framesMade(), 55);     // the clock went on counting

    pressAt(320, 780);  // Record
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(app.engine().room(), Room::Record);
    EXPECT_GT(app.engine().framesRun(), ran);
}

// While a page that reads the save file shows, the window hears from the kernel when another
// program changed the file and says so once; not while none does.
TEST_F(BackendTest, SeesTheSaveFileChangedWhileWatchingIt) {
    InputEvents inputs;
    Until until(backend());
    const auto waitUntilChanged = [&](bool watch, int ms = 1400) {
        until.at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until.at) {
            SdlBackend::Wake wake;
            backend().wait(Engine::kNever, watch, inputs, wake);
            if (wake.outsideChanged) return true;
        }
        return false;
    };
    SdlBackend::Wake first;
    backend().wait(0, true, inputs, first);  // begins to watch
    test::writeFile(dir_ / "data" / "savedata.ini", "[save1]\nTotal=3\n");
    EXPECT_TRUE(waitUntilChanged(true, 5000));
    EXPECT_FALSE(waitUntilChanged(true));  // once
    test::writeFile(dir_ / "data" / "savedata.ini", "[save1]\nTotal=4\n");
    EXPECT_FALSE(waitUntilChanged(false));
}

// A source of events outside SDL (a pipe here, GLib's context in the app) sleeps in the same
// wait as the display: what comes on its descriptor wakes the window, and a press its dispatch
// makes (a screen reader's action) is among that wait's inputs.
class PipeSource final : public WaitSource {
  public:
    PipeSource(SdlBackend& backend) : backend_(backend) { EXPECT_EQ(::pipe(fds_), 0); }
    ~PipeSource() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    void send() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
    int prepare(std::vector<pollfd>& fds) override {
        ++prepared;
        fds.push_back(pollfd{fds_[0], POLLIN, 0});
        return most;
    }
    void dispatch(std::span<const pollfd> fds) override {
        ASSERT_EQ(fds.size(), 1u);
        if ((fds[0].revents & POLLIN) == 0) return;
        char c;
        EXPECT_EQ(::read(fds_[0], &c, 1), 1);
        ++heard;
        backend_.tap(100, 200);
    }
    int prepared = 0;
    int heard = 0;
    int most = -1;

  private:
    SdlBackend& backend_;
    int fds_[2] = {-1, -1};
};

TEST_F(BackendTest, AWaitSourceWakesTheSleepAndItsPressComesIn) {
    InputEvents inputs;
    SdlBackend::Wake wake;
    backend().wait(0, false, inputs, wake);  // the window's first events
    inputs.clear();
    PipeSource source(backend());
    backend().addWaitSource(source);
    Until until(backend());  // a fault fails the test rather than hang it
    until.at = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Written while the window sleeps: nothing else is due for a second.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.send();
    });
    while (source.heard == 0 && source.prepared < 3 && std::chrono::steady_clock::now() < until.at)
        backend().wait(Engine::kNever, false, inputs, wake);
    writer.join();
    EXPECT_EQ(source.heard, 1);
    EXPECT_EQ(source.prepared, 1);  // the first sleep ended with it
    ASSERT_EQ(pressesIn(inputs).size(), 1u);
    EXPECT_EQ(pressesIn(inputs)[0].x, 100);

    // A source that has something ready now does not let the window sleep.
    source.most = 0;
    const auto before = std::chrono::steady_clock::now();
    backend().wait(Engine::kNever, false, inputs, wake);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    backend().removeWaitSource(source);
    source.send();
    backend().wait(0, false, inputs, wake);
    EXPECT_EQ(source.prepared, 2);  // removed: no longer asked
}

// A worker whose result the window is to take wakes the sleep from its own thread.
TEST_F(BackendTest, AnotherThreadEndsTheSleep) {
    InputEvents inputs;
    SdlBackend::Wake wake;
    backend().wait(0, false, inputs, wake);  // the window's first events
    Until until(backend());                  // a fault fails the test rather than hang it
    until.at = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        backend().wakeUp();
    });
    backend().wait(Engine::kNever, false, inputs, wake);
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() + std::chrono::seconds(9), until.at);
}

#ifdef VANTOR_TEST_GLIB
// GLib's main context in the window's wait: its timeouts end the sleep when they fall due and
// its sources are dispatched there, on the window's thread.
TEST_F(BackendTest, GlibSourcesAreDispatchedInTheWindowsSleep) {
    InputEvents inputs;
    SdlBackend::Wake wake;
    backend().wait(0, false, inputs, wake);  // the window's first events
    GlibWait glib;
    backend().addWaitSource(glib);
    Until until(backend());  // a fault fails the test rather than hang it
    until.at = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int fired = 0;
    g_timeout_add(
        40,
        [](gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return G_SOURCE_REMOVE;
        },
        &fired);
    const std::uint64_t wakes = backend().wakes();
    while (fired == 0 && backend().wakes() - wakes < 5)
        backend().wait(Engine::kNever, false, inputs, wake);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(backend().wakes() - wakes, 1u);  // nothing else woke it
    backend().removeWaitSource(glib);
    g_source_remove_by_user_data(&fired);  // when it never fired
}
#endif

TEST(UserDataDir, EmptyXdgDataHomeCountsAsUnset) {
    const auto home = test::freshDir("sdl-home");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", "", 1);
    std::string error;
    const std::filesystem::path dir = userDataDir(error);
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(error, "");
    EXPECT_EQ(dir, home / ".local/share/Vantor/ChestWorkout");
    EXPECT_EQ(modeOf(dir), 0700);
    std::filesystem::remove_all(home);
}

// How a pressing event on a window of a given size becomes a press in screen units.
struct PressCase {
    const char* name;
    int windowW, windowH;  // window size in pixels
    enum Kind { Mouse, RightMouse, TouchMouse, Finger } kind;
    double x, y;                  // window pixels (mouse) or fractions of the window (finger)
    std::optional<Press> expect;  // the press the app gets, if any
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class PressMapping : public BackendTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressMapping, MapsToScreenUnits) {
    const PressCase& c = GetParam();
    resizeWindow(c.windowW, c.windowH);
    switch (c.kind) {
        case PressCase::Mouse:
            mouse(static_cast<int>(c.x), static_cast<int>(c.y));
            break;
        case PressCase::RightMouse:
            mouse(static_cast<int>(c.x), static_cast<int>(c.y), SDL_BUTTON_RIGHT);
            break;
        case PressCase::TouchMouse:
            mouse(static_cast<int>(c.x), static_cast<int>(c.y), SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
            break;
        case PressCase::Finger:
            finger(static_cast<float>(c.x), static_cast<float>(c.y));
            break;
    }
    const std::vector<Press> presses = pressesIn(poll());
    if (!c.expect) {
        EXPECT_TRUE(presses.empty());
        return;
    }
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_NEAR(presses[0].x, c.expect->x, 1.0);
    EXPECT_NEAR(presses[0].y, c.expect->y, 1.0);
}

// A 320 x 568 window shows the screen at half size; a 640 x 568 one has 160-pixel bars left and
// right; a 320 x 800 one has 116-pixel bars above and below.
INSTANTIATE_TEST_SUITE_P(
    Sdl, PressMapping,
    ::testing::Values(
        // name, window, kind, at, expected press
        PressCase{"mouse_half_size", 320, 568, PressCase::Mouse, 160, 300, Press{320, 600}},
        PressCase{"mouse_corner", 320, 568, PressCase::Mouse, 0, 0, Press{0, 0}},
        PressCase{"finger_half_size", 320, 568, PressCase::Finger, 0.25, 0.75, Press{160, 852}},
        PressCase{"touch_mouse_ignored", 320, 568, PressCase::TouchMouse, 160, 300, std::nullopt},
        PressCase{"right_button_ignored", 320, 568, PressCase::RightMouse, 160, 300, std::nullopt},
        PressCase{"mouse_in_side_bar", 640, 568, PressCase::Mouse, 10, 284, Press{0, 568}},
        PressCase{"mouse_in_right_bar", 640, 568, PressCase::Mouse, 635, 100, Press{640, 200}},
        PressCase{"mouse_beside_bar", 640, 568, PressCase::Mouse, 480, 450, Press{640, 900}},
        PressCase{"mouse_in_top_bar", 320, 800, PressCase::Mouse, 160, 50, Press{320, 0}},
        PressCase{"finger_in_bottom_bar", 320, 800, PressCase::Finger, 0.5, 0.99, Press{320, 1136}},
        PressCase{"finger_letterboxed", 320, 800, PressCase::Finger, 0.5, 0.5, Press{320, 568}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendTest, IntegerDialogTakesPressesAndKeys) {
    Dialogs& dialogs = backend().platform().dialogs;
    const int id = dialogs.askInteger("How many?\r\nAs many as you can:", 10);
    paint();
    pressAt(320, 637);  // under the dialog, on a band of the app
    key(SDLK_4);        // replaces the proposed number
    key(SDLK_2);
    key(SDLK_BACKSPACE);
    key(SDLK_7);
    InputEvents events = poll();
    EXPECT_TRUE(pressesIn(events).empty());
    EXPECT_TRUE(answersIn(events).empty());
    auto* dialog = dynamic_cast<IntegerDialog*>(backend().overlays().front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->digits(), "47");

    key(SDLK_RETURN);
    pressAt(320, 637);  // the dialog has gone: this one is the app's
    events = poll();
    const auto answers = answersIn(events);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, id);
    EXPECT_TRUE(answers[0].confirmed);
    EXPECT_EQ(answers[0].value, 47);
    EXPECT_EQ(pressesIn(events).size(), 1u);
    EXPECT_FALSE(backend().overlays().isOpen());
}

// The typed-text table the page's field is held to as well: each text typed key by key into
// the field, then Enter.
TEST_F(BackendTest, IntegerDialogTakesOnlyWholeNumbersAsTyped) {
    std::istringstream table(
        test::readFile(std::filesystem::path(VANTOR_TEST_DATA) / "number_field.tsv"));
    int rows = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++rows;
        const std::size_t tab = line.find('\t');
        const std::string typed = line.substr(0, tab);
        const std::string answer = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        SCOPED_TRACE("typed \"" + typed + "\"");
        backend().platform().dialogs.askInteger("How many?", 10);
        paint();
        auto* dialog = dynamic_cast<IntegerDialog*>(backend().overlays().front());
        ASSERT_NE(dialog, nullptr);
        for (char c : typed) key(static_cast<SDL_Keycode>(c));
        key(SDLK_RETURN);
        const auto answers = answersIn(poll());
        if (answer == "refused") {
            EXPECT_TRUE(answers.empty());
            ASSERT_EQ(backend().overlays().front(), dialog);
            EXPECT_EQ(dialog->digits(), typed);  // kept as typed, not made into a number
            EXPECT_FALSE(dialog->hint().empty());
            key(SDLK_BACKSPACE);  // editing takes the hint away again
            poll();
            EXPECT_TRUE(dialog->hint().empty());
            key(SDLK_ESCAPE);
            poll();
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_TRUE(answers[0].confirmed);
            EXPECT_EQ(answers[0].value, std::stoi(answer));
        }
        EXPECT_FALSE(backend().overlays().isOpen());
    }
    EXPECT_GT(rows, 0);
}

TEST_F(BackendTest, IntegerDialogClampsStepsAndRefusesEmptyText) {
    Dialogs& dialogs = backend().platform().dialogs;
    const int first = dialogs.askInteger("Big", kDialogMax + 500);
    const int second = dialogs.askInteger("Small", 1);
    EXPECT_NE(first, second);
    paint();
    auto* dialog = dynamic_cast<IntegerDialog*>(backend().overlays().front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->digits(), std::to_string(kDialogMax));
    const Box plus = dialog->plusButton();
    pressAt(plus.cx(), plus.cy());
    poll();
    EXPECT_EQ(dialog->digits(), std::to_string(kDialogMax));
    const Box ok = dialog->okButton();
    pressAt(ok.cx(), ok.cy());
    auto answers = answersIn(poll());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, first);
    EXPECT_EQ(answers[0].value, kDialogMax);

    // The second dialog: minus below the minimum stays at it; emptied text cannot be confirmed.
    paint();
    dialog = dynamic_cast<IntegerDialog*>(backend().overlays().front());
    ASSERT_NE(dialog, nullptr);
    const Box minus = dialog->minusButton();
    pressAt(minus.cx(), minus.cy());
    pressAt(minus.cx(), minus.cy());
    poll();
    EXPECT_EQ(dialog->digits(), std::to_string(kDialogMin));
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    pressAt(dialog->okButton().cx(), dialog->okButton().cy());
    EXPECT_TRUE(answersIn(poll()).empty());
    key(SDLK_ESCAPE);
    answers = answersIn(poll());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, second);
    EXPECT_FALSE(answers[0].confirmed);
}

TEST_F(BackendTest, MessageBoxesQueueAndTakePresses) {
    backend().platform().dialogs.messageBox("First");
    backend().platform().dialogs.messageBox("Second");
    EXPECT_EQ(backend().overlays().size(), 2u);
    paint();
    auto* box = dynamic_cast<MessageBoxOverlay*>(backend().overlays().front());
    ASSERT_NE(box, nullptr);
    pressAt(box->okButton().cx(), box->okButton().cy());
    pressAt(320, 637);  // taken by the second box
    EXPECT_TRUE(pressesIn(poll()).empty());
    EXPECT_EQ(backend().overlays().size(), 1u);
    paint();
    box = dynamic_cast<MessageBoxOverlay*>(backend().overlays().front());
    ASSERT_NE(box, nullptr);
    pressAt(box->okButton().cx(), box->okButton().cy());
    pressAt(320, 637);
    EXPECT_EQ(pressesIn(poll()).size(), 1u);
}

TEST_F(BackendTest, ConsentDecidesTheLoginStatus) {
    Social& social = backend().platform().social;
    social.init();
    EXPECT_EQ(social.loginStatus().text, "IDLE");
    social.login({"publish_stream"});
    social.login({"publish_stream"});  // a poll asking again while the card is open
    EXPECT_EQ(backend().overlays().size(), 1u);
    EXPECT_NE(social.loginStatus().text, "DENIED");
    EXPECT_NE(social.loginStatus().text, "AUTHORISED");
    paint();
    auto* card = dynamic_cast<ConsentOverlay*>(backend().overlays().front());
    ASSERT_NE(card, nullptr);
    pressAt(card->denyButton().cx(), card->denyButton().cy());
    poll();
    EXPECT_EQ(social.loginStatus().text, "DENIED");

    social.login({"publish_stream"});  // a new share asks once more
    paint();
    card = dynamic_cast<ConsentOverlay*>(backend().overlays().front());
    ASSERT_NE(card, nullptr);
    pressAt(card->allowButton().cx(), card->allowButton().cy());
    EXPECT_TRUE(pressesIn(poll()).empty());
    EXPECT_EQ(social.loginStatus().text, "AUTHORISED");
}

// Every overlay says what it shows as parts, and the keyboard moves over those that take the
// focus: it starts on the first (the number field in the question), Tab and Shift+Tab go round,
// Enter presses the focused button as a tap at its middle, and the field types only while it
// has the focus.
TEST_F(BackendTest, TheKeyboardMovesOverAnOverlaysParts) {
    using Kind = OverlayPart::Kind;
    const auto names = [](const std::vector<OverlayPart>& parts, Kind kind) {
        std::vector<std::string> out;
        for (const OverlayPart& p : parts)
            if (p.kind == kind) out.push_back(p.name);
        return out;
    };
    Dialogs& dialogs = backend().platform().dialogs;
    const int asked = dialogs.askInteger("How many?\r\n\r\nTotal:", 10);
    paint();
    auto* dialog = dynamic_cast<IntegerDialog*>(backend().overlays().front());
    ASSERT_NE(dialog, nullptr);
    std::vector<OverlayPart> parts = dialog->parts();
    EXPECT_EQ(names(parts, Kind::Text), std::vector<std::string>{"How many?"});
    EXPECT_EQ(names(parts, Kind::Button),
              (std::vector<std::string>{"One less", "One more", "Cancel", "OK"}));
    ASSERT_EQ(names(parts, Kind::Field), std::vector<std::string>{"Total:"});
    EXPECT_EQ(dialog->focused(), IntegerDialog::kField);
    for (const OverlayPart& p : parts) EXPECT_GT(p.box.w, 0) << p.name;

    key(SDLK_7);
    key(SDLK_TAB);  // One more
    key(SDLK_RETURN);
    key(SDLK_5);  // a button has the focus: no typing
    poll();
    EXPECT_EQ(dialog->digits(), "8");
    key(SDLK_TAB, KMOD_LSHIFT);  // back to the field
    key(SDLK_2);
    key(SDLK_TAB);
    key(SDLK_TAB);
    key(SDLK_TAB);  // One more, Cancel, OK
    poll();
    EXPECT_EQ(dialog->focused(), "OK");
    paint();
    EXPECT_TRUE(answersIn(poll()).empty());
    key(SDLK_SPACE);
    std::vector<DialogAnswer> answers = answersIn(poll());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, asked);
    EXPECT_EQ(answers[0].value, 82);

    // The consent card starts on Don't Allow, the safe answer; Tab goes to Allow.
    Social& social = backend().platform().social;
    social.init();
    social.login({"publish_stream"});
    paint();
    auto* card = dynamic_cast<ConsentOverlay*>(backend().overlays().front());
    ASSERT_NE(card, nullptr);
    parts = card->parts();
    // It says in words what Allow does, never the permission's name.
    EXPECT_EQ(names(parts, Kind::Heading),
              std::vector<std::string>{std::string(shared::kConsentQuestion)});
    EXPECT_EQ(names(parts, Kind::Text),
              std::vector<std::string>{std::string(shared::kConsentExplains)});
    EXPECT_EQ(card->focused(), "Don't Allow");
    key(SDLK_TAB);
    key(SDLK_RETURN);
    poll();
    EXPECT_EQ(social.loginStatus().text, "AUTHORISED");

    // The message box and the advert: the one button has the focus at once.
    dialogs.messageBox("Posted.");
    paint();
    auto* box = dynamic_cast<MessageBoxOverlay*>(backend().overlays().front());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(names(box->parts(), Kind::Text), std::vector<std::string>{"Posted."});
    EXPECT_EQ(box->focused(), "OK");
    key(SDLK_RETURN);
    poll();
    EXPECT_FALSE(backend().overlays().isOpen());
}

// A post opens the network's share page with the app's link through the desktop's URL handler
// (a stand-in first on PATH writes down what it got); the outcome, with the next inputs, says so.
TEST_F(BackendTest, APostOpensTheSharePageThroughTheDesktopsUrlHandler) {
    const std::filesystem::path opened = standInUrlHandler();
    backend().platform().social.graphRequest(
        "me/feed", "POST", {{"message", "hi"}, {"link", "https://example.com/a?b=c"}});
    const InputEvents events = poll();
    ASSERT_EQ(events.size(), 1u);
    const auto* outcome = std::get_if<SocialOutcome>(&events[0]);
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->outcome, RequestOutcome::SharePageOpened);
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(waitForFile(opened), shared::sharePageAddress("https://example.com/a?b=c"));
    EXPECT_NE(test::readFile(dir_ / "data" / "outbox.jsonl").find("\"message\":\"hi\""),
              std::string::npos);
}

TEST_F(BackendTest, InterstitialTakesPressesUntilClosed) {
    Ads& ads = backend().platform().ads;
    ads.loadInterstitial();
    paint();  // the picture is made after a frame
    ASSERT_EQ(ads.interstitialStatus(), InterstitialStatus::Ready);
    ads.showInterstitial();
    paint();
    pressAt(320, 637);
    pressAt(InterstitialOverlay::kCloseX - 60, InterstitialOverlay::kCloseY);
    EXPECT_TRUE(pressesIn(poll()).empty());
    EXPECT_TRUE(backend().overlays().isOpen());
    pressAt(InterstitialOverlay::kCloseX + 20, InterstitialOverlay::kCloseY - 20);
    pressAt(320, 637);
    EXPECT_EQ(pressesIn(poll()).size(), 1u);
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Shown);
}

TEST_F(BackendTest, BannerPressOpensTheStoreAndNotTheApp) {
    const std::filesystem::path opened = standInUrlHandler();

    pressAt(WindowAds::kBannerX, WindowAds::kBannerY);  // no banner yet: the app's press
    EXPECT_EQ(pressesIn(poll()).size(), 1u);
    backend().platform().ads.addBanner();
    pressAt(WindowAds::kBannerX, 899);  // above the banner
    pressAt(WindowAds::kBannerX + 250, WindowAds::kBannerY + 40);
    const auto presses = pressesIn(poll());
    EXPECT_EQ(presses.size(), 1u);
    if (!presses.empty()) {
        EXPECT_NEAR(presses[0].y, 899, 1);
    }

    EXPECT_EQ(waitForFile(opened), std::string(build::kStoreUrl));
}

TEST_F(BackendTest, RemindersDueWhileClosedShowOnceAtLaunch) {
    const double now = backend().platform().clock.now();
    Notifier& notifier = backend().platform().notifier;
    notifier.schedule(now - 1, "Time to Workout!", "Missed", "daily_reward");
    notifier.schedule(now + 2, "Time to Workout!", "Later", "daily_reward");
    backend_.reset();  // the app closes; a day passes

    SdlOptions options;
    options.dataDir = dir_ / "data";
    options.showNotification = [this](const Reminder& r) {
        shown_.push_back(r);
        return true;
    };
    backend_.emplace(std::move(options));
    ASSERT_TRUE(backend().start());
    poll();  // the first look, once the app has applied its command line
    ASSERT_TRUE(backend().notifier().waitIdle(std::chrono::seconds(10)));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].message, "Missed");
    EXPECT_EQ(shown_[0].data, "daily_reward");
    ASSERT_EQ(backend().reminders().pending().size(), 1u);
    EXPECT_EQ(backend().reminders().pending()[0].message, "Later");
    EXPECT_EQ(modeOf(dir_ / "data" / "reminders.jsonl"), 0600);
}

// A notification service that does not answer (D-Bus hung) holds up only the notifications:
// frames keep coming while a notice and a due reminder wait for it, and both are shown once it
// answers.
TEST(HungNotificationService, FramesKeepComing) {
    const auto dir = test::freshDir("sdl-hung");
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int entered = 0;
    int returned = 0;
    std::vector<std::string> shown;
    SdlOptions options;
    options.dataDir = dir / "data";
    options.showNotification = [&](const Reminder& r) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        // Hangs until the test lets go; gives up after a while, so that a frame loop which
        // waits for it fails the test instead of hanging it.
        changed.wait_for(lock, std::chrono::seconds(4), [&] { return released; });
        shown.push_back(r.message);
        ++returned;
        changed.notify_all();
        return true;
    };
    {
        SdlBackend backend(std::move(options));
        ASSERT_TRUE(backend.start());
        Platform& platform = backend.platform();
        platform.notices.notice("Saving failed", "Your training is kept and saved later");
        platform.notifier.schedule(platform.clock.now() - 1, "Time to Workout!", "Due",
                                   "daily_reward");
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered > 0; }));
        }
        // 1.5 s of frames at the window's own beat, long enough for the reminder check to run.
        const std::uint64_t before = backend.framesPainted();
        for (int i = 0; i < 45; ++i) {
            InputEvents inputs;
            backend.pollInputs(inputs);
            backend.beginFrame();
            platform.renderer.text(Font::Text, 320, 500, Align::Center, Color::Black,
                                   std::to_string(i));
            backend.endFrame(true);
            backend.waitNextFrame();
        }
        EXPECT_EQ(backend.framesPainted(), before + 45);
        {
            std::unique_lock lock(mutex);
            EXPECT_EQ(returned, 0) << "a frame waited for the notification service";
            released = true;
            changed.notify_all();
        }
        EXPECT_TRUE(backend.notifier().waitIdle(std::chrono::seconds(10)));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Your training is kept and saved later", "Due"}));
    std::filesystem::remove_all(dir);
}

// The house interstitial comes up as soon as its picture is there, right after the first frame
// (a second is 30 frames), before the person has begun to use the screen under it.
TEST_F(BackendTest, TheInterstitialIsUpWithinASecondOfTheFirstFrame) {
    App app(backend().platform());
    app.launch();
    // The window's own loop, which sleeps until something is due: the picture's arrival wakes
    // it. (Ten seconds at most, so that a fault fails rather than hangs.)
    runByTheClock(backend(), app,
                  [&] { return !backend().overlays().isOpen() && backend().framesMade() < 300; });
    ASSERT_TRUE(backend().overlays().isOpen()) << "no interstitial within ten seconds";
    EXPECT_NE(dynamic_cast<InterstitialOverlay*>(backend().overlays().front()), nullptr);
    EXPECT_EQ(backend().platform().ads.interstitialStatus(), InterstitialStatus::Shown);
    // Up in the frame after the first one, whatever the clock: the first frame, then the one
    // the picture woke.
    EXPECT_LE(app.engine().framesRun(), 2);
    EXPECT_LE(app.engine().frame(), SdlBackend::kFramesPerSecond) << "later than a second";
}

// The whole app on the window: the fitness-test dialog of a first training day opens as an
// overlay, presses under it do not reach the screens, and its answer does.
TEST_F(BackendTest, AppRunsOnTheWindowAndItsDialogTakesPresses) {
    App app(backend().platform());
    app.launch();
    InputEvents inputs;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            backend().pollInputs(inputs);
            backend().beginFrame();
            backend().endFrame(app.frame(inputs));
            inputs.clear();
        }
    };
    frames(20);
    EXPECT_TRUE(backend().ads().bannerShown());
    ASSERT_NE(dynamic_cast<InterstitialOverlay*>(backend().overlays().front()), nullptr);
    pressAt(InterstitialOverlay::kCloseX, InterstitialOverlay::kCloseY);
    frames(1);
    pressAt(320, 637);  // Training
    frames(20);
    ASSERT_TRUE(backend().overlays().isOpen());
    ASSERT_NE(dynamic_cast<IntegerDialog*>(backend().overlays().front()), nullptr);
    pressAt(320, 850);  // Main Menu of the overview, under the dialog
    key(SDLK_1);
    key(SDLK_2);
    key(SDLK_RETURN);
    frames(5);
    EXPECT_FALSE(backend().overlays().isOpen());
    EXPECT_EQ(app.engine().room(), Room::Training);
    EXPECT_EQ(app.state().beginningset, 12);
    EXPECT_GT(backend().framesPainted(), 2u);
}

// The keyboard on the window: Tab rings the first button outside the frame's draws, Enter
// presses it as a tap would, and the new screen starts with nothing ringed.
TEST_F(BackendTest, KeysMoveARingOverTheButtonsAndPressTheRingedOne) {
    App app(backend().platform());
    backend().setFocusKeys([&app](FocusKey k) { return app.key(k); });
    app.launch();
    InputEvents inputs;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            backend().pollInputs(inputs);
            backend().beginFrame();
            const bool drawn = app.frame(inputs);
            backend().showFocus(app.focusRing());
            backend().endFrame(drawn);
            inputs.clear();
        }
    };
    frames(20);
    ASSERT_TRUE(backend().overlays().isOpen());  // the house interstitial, closed by its key
    key(SDLK_ESCAPE);
    frames(1);
    const DrawList before = backend().shown();
    const auto painted = backend().framesPainted();
    key(SDLK_TAB);
    frames(1);
    EXPECT_EQ(backend().shownFocus(), (Rect{0, 600, 640, 675}));
    EXPECT_GT(backend().framesPainted(), painted);  // the ring alone repaints
    EXPECT_EQ(backend().shown(), before);           // and is none of the screen's draws
    key(SDLK_DOWN);
    key(SDLK_UP);
    key(SDLK_RETURN);
    frames(3);
    EXPECT_EQ(app.engine().room(), Room::Training);
    ASSERT_TRUE(backend().overlays().isOpen());  // the fitness test, which takes the keys now
    EXPECT_FALSE(backend().shownFocus());
    key(SDLK_ESCAPE);
    frames(2);
    EXPECT_FALSE(backend().overlays().isOpen());
    key(SDLK_TAB);
    key(SDLK_TAB);
    frames(1);
    EXPECT_EQ(backend().shownFocus(), (Rect{0, 800, 640, 900}));  // the overview's Main Menu
    key(SDLK_SPACE);
    frames(3);
    EXPECT_EQ(app.engine().room(), Room::Start);
}

}  // namespace
}  // namespace vantor::sdl
