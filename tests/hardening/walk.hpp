// The random walk through the whole app on the headless backend, shared by the walk test and
// the crash test. Presses lean toward the screens' bands and their edges; dialogs are answered
// at the limits or cancelled; social and interstitial statuses change under the app's feet.
// After every frame the walk checks that exactly one screen controller is live; that a press
// which reaches it clicks once; that every logged day scheduled its reminder, dated today with
// tomorrow as the next training day; that one banner and at most one interstitial were shown;
// that no save access failed; that the save file keeps the invariants of the app's own
// writes; and, as frames in which nothing changed keep the last one's draws as in the window,
// that what the frame shows is what the screens draw now.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "app/draw_list.hpp"
#include "app/engine.hpp"
#include "app/screen.hpp"
#include "app/text_limit.hpp"
#include "hardening_support.hpp"
#include "program/datetime.hpp"
#include "sim_support.hpp"

namespace vantor::test {

// Band edges of all screens, and the x edges of the split bands; presses land on them, just
// inside and just outside.
constexpr double kEdgesY[] = {400, 460, 570, 600, 630, 645, 675, 699, 700, 745, 800, 815, 900};
constexpr double kEdgesX[] = {0,   60,  120, 127, 187, 194, 220, 230, 235, 240, 254, 261, 321, 328,
                              370, 388, 394, 400, 405, 420, 430, 454, 460, 520, 526, 580, 586, 640};
constexpr const char* kSocialStatuses[] = {"IDLE",   "AUTHORISED", "DENIED", "FAILED",
                                           "OPENED", "authorised", "x\"y",   "DENIED\\n"};
constexpr const char* kInterstitialStatuses[] = {"Ready", "Loading", "Failed", "ready", "?"};

struct WalkResult {
    std::string failure;  // empty when every check held
    long frames = 0;
    std::set<std::string> reached;  // controllers created during the walk
    double daysLogged = 0;          // the most "Day" reached between resets
    int resets = 0;
};

class Walk {
  public:
    // Walks on `dir`, a fresh folder unless given; a folder that holds a save file written by
    // the app carries on from it.
    Walk(std::uint64_t seed, const std::string& clock, std::filesystem::path dir = {})
        : seed_(seed),
          clock_(clock),
          dir_(dir.empty() ? freshDir("walk") : std::move(dir)),
          rng_(seed),
          sim_(
              {dir_, *parseClock(clock), seed},
              [this](const std::string& line) { lines_.push_back(line); },
              [](const std::string&) {}) {
        sim_.platform().keepFrames(true);
    }

    WalkResult run(long frameBudget) {
        WalkResult result;
        while (sim_.frame() < frameBudget && failure_.empty()) act();
        result.failure = failure_;
        result.frames = sim_.frame();
        result.reached = reached_;
        result.daysLogged = maxDay_;
        result.resets = resets_;
        if (!failure_.empty()) {
            const auto path = dir_.string() + ".sim";
            std::ofstream(path) << script_.str();
            result.failure += "\n  seed " + std::to_string(seed_) + ", clock " + clock_ +
                              ", frame " + std::to_string(sim_.frame()) +
                              "\n  replay: " + "vantor-sim --data-dir <empty folder> --clock " +
                              clock_ + " --seed " + std::to_string(seed_) + " < " + path;
        } else {
            std::filesystem::remove_all(dir_);
        }
        return result;
    }

  private:
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[uniform(0, N - 1)];
    }

    double coordinate(double lo, double hi) {
        const double v = lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(rng_);
        return chance(0.1) ? v : std::round(v);
    }
    double pressY() {
        const int kind = uniform(0, 99);
        if (kind < 55) return coordinate(600, 900);
        if (kind < 72) return pick(kEdgesY) + uniform(-1, 1);
        if (kind < 85) return chance(0.5) ? coordinate(400, 460) : coordinate(570, 630);
        return coordinate(0, 1136);
    }
    double pressX() { return chance(0.3) ? pick(kEdgesX) + uniform(-1, 1) : coordinate(0, 640); }

    std::string answerLine() {
        switch (uniform(0, 7)) {
            case 0:
                return "answer 0";
            case 1:
                return "answer 9999";
            case 2:
                return "answer 99999999999";
            case 3:
                return "answer -7";
            case 4:
                return "answer " + std::to_string(uniform(10, 21));
            default:
                return "answer " + std::to_string(uniform(0, 40));
        }
    }

    void act() {
        const bool dialog = sim_.platform().dialogs().dialogOpen();
        const bool box = sim_.platform().dialogs().messageBoxesOpen() > 0;
        const int roll = uniform(0, 99);
        if (dialog && roll < 40) return step(answerLine());
        if (dialog && roll < 65) return step("cancel");
        if (box && roll < 40) return step("dismiss");
        if (roll < 62) {
            std::ostringstream os;
            os << "press " << numberText(pressX()) << ' ' << numberText(pressY());
            return step(os.str());
        }
        if (roll < 90) {
            const int w = uniform(0, 99);
            return wait(w < 70 ? uniform(1, 20) : w < 96 ? uniform(1, 200) : 3000);
        }
        if (roll < 94) return step(std::string("social ") + pick(kSocialStatuses));
        if (roll < 96) return step(chance(0.7) ? "social-result ok" : "social-result fail");
        if (roll < 98) return step(std::string("interstitial ") + pick(kInterstitialStatuses));
        // Answers and dismissals with nothing open only warn.
        return step(pickOf({"dismiss", "cancel", "answer 5"}));
    }

    std::string pickOf(std::initializer_list<const char*> items) {
        return *(items.begin() + uniform(0, static_cast<int>(items.size()) - 1));
    }

    // Runs one script line (one frame for all but the status lines) and checks the result.
    void step(const std::string& line) {
        script_ << line << '\n';
        const long before = sim_.frame();
        // An open dialog or message box takes the press; otherwise it reaches the one screen,
        // which clicks once whatever it does with it.
        const bool covered = sim_.platform().dialogs().dialogOpen() ||
                             sim_.platform().dialogs().messageBoxesOpen() > 0;
        const int clicks = line.rfind("press ", 0) == 0 && !covered ? 1 : 0;
        std::string error;
        if (!sim_.run(line, error)) {
            failure_ = "the simulator refused \"" + line + "\": " + error;
            return;
        }
        if (sim_.frame() != before) checkFrame(true, clicks);
    }
    void wait(int frames) {
        script_ << "frames " << frames << '\n';
        for (int i = 0; i < frames && failure_.empty(); ++i) {
            sim_.frames(1);
            checkFrame(false, 0);
        }
    }

    void checkFrame(bool hadInput, int expectedClicks) {
        bool restarted = false;
        int clicks = 0;
        int feedbacks = 0;
        int reminders = 0;
        for (const std::string& l : lines_) {
            const std::size_t space = l.find(' ');
            const std::string_view event = space == std::string::npos
                                               ? std::string_view(l)
                                               : std::string_view(l).substr(space + 1);
            if (event == "restart") restarted = true;
            clicks += event == "click";
            feedbacks += event == "create obj_training_control_4";
            reminders += event.rfind("notify ", 0) == 0;
            banners_ += event == "ads banner";
            interstitials_ += event == "ads show";
            if (event.rfind("create ", 0) == 0) reached_.emplace(event.substr(7));
            if (event.rfind("log \"savedata.ini", 0) == 0 ||
                event.rfind("log \"save store", 0) == 0)
                fail("a save access failed: " + std::string(event));
        }
        lines_.clear();
        if (restarted) ++resets_;
        if (clicks != expectedClicks)
            fail(std::to_string(clicks) + " clicks for " + std::to_string(expectedClicks) +
                 " press reaching a screen");
        // Each logged training day schedules its reminder, in the same handling.
        if (reminders != feedbacks)
            fail(std::to_string(reminders) + " reminders for " + std::to_string(feedbacks) +
                 " training days logged");
        // One banner and at most one interstitial per start of the advertising controller,
        // which restarts do not touch.
        if (banners_ != 1 || interstitials_ > 1)
            fail(std::to_string(banners_) + " banners and " + std::to_string(interstitials_) +
                 " interstitials shown");

        int screens = 0;
        std::string names;
        for (const Controller* c : sim_.app().engine().live()) {
            if (!c->roomBound()) continue;
            ++screens;
            names += " " + c->name();
        }
        if (screens != 1) fail(std::to_string(screens) + " screen controllers live:" + names);

        DrawList now;
        LimitedRenderer limited(now);
        sim_.app().engine().drawNow(limited);
        if (now.commands() != sim_.platform().lastDraws())
            fail("the frame shows other draws than the screens draw now:" + names);

        // Only handlers of inputs write, but a write may keep the file's stat() the same when
        // it lands within one timestamp tick and reuses the inode, so a frame with an input is
        // always checked.
        const FileStamp stamp = FileStamp::of(sim_.saveFile());
        if (!hadInput && stamp == stamp_ && !restarted) return;
        stamp_ = stamp;
        std::optional<std::string> text;
        if (stamp.exists) text = readFile(sim_.saveFile());
        const std::string broken = invariants_.check(text, restarted);
        if (!broken.empty()) fail(broken);
        if (!text) return;
        const SaveText file = parseSaveText(*text);
        const SaveValue* day = file.find(save::kSave1, save::kDay);
        if (day != nullptr) maxDay_ = std::max(maxDay_, day->real);
        // A day logged in this frame carries today's date, and the next training day is
        // tomorrow at this time.
        if (feedbacks > 0 && day != nullptr && broken.empty()) {
            const double now = sim_.platform().clock().now();
            const SaveValue* date = file.find(save::kDate, save::logKey(day->real - 1));
            const SaveValue* next = file.find(save::kSave1, save::kNextworkout);
            if (date->text != program::dateText(now))
                fail("logged on " + program::dateText(now) + " as \"" + date->text + "\"");
            if (next == nullptr || next->real != program::plusDays(now, 1))
                fail("the next training day is not tomorrow");
        }
    }

    void fail(const std::string& what) {
        if (failure_.empty()) failure_ = what;
    }

    std::uint64_t seed_;
    std::string clock_;
    std::filesystem::path dir_;
    std::mt19937_64 rng_;
    std::vector<std::string> lines_;
    Simulator sim_;
    std::ostringstream script_;
    SaveInvariants invariants_;
    FileStamp stamp_;
    std::string failure_;
    std::set<std::string> reached_;
    double maxDay_ = 0;
    int resets_ = 0;
    int banners_ = 0;
    int interstitials_ = 0;
};

}  // namespace vantor::test
