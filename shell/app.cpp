#include "shell/app.hpp"

#include <algorithm>
#include <string>

#include "app/engine.hpp"
#include "app/rooms.hpp"
#include "app/state.hpp"
#include "app/text_limit.hpp"
#include "files/files.hpp"
#include "record/record_pages.hpp"
#include "save/ini_store.hpp"
#include "save/preferences.hpp"
#include "save/save_check.hpp"
#include "services/services.hpp"
#include "settings/settings_screens.hpp"
#include "training/training_screens.hpp"

namespace vantor {

namespace {

// Every screen and background controller, registered; start-up stops here if the room table or
// the app names a controller that is not.
Registry makeRegistry() {
    Registry registry;
    addRoomTable(registry);
    addTrainingScreens(registry);
    addRecordPages(registry);
    addSettingsScreens(registry);
    addServices(registry);
    // Has to stay last: run before one of the calls above, it would miss the controllers that call
    // registers.
    requireControllers(registry);
    return registry;
}

// What the user is told about saving, outside the screens.
constexpr std::string_view kNoticeTitle = "Vantor Chest Workout";
constexpr std::string_view kSavingFails =
    "Your progress could not be saved. It is kept while the app runs and saved as soon as it "
    "can be.";
constexpr std::string_view kSavingWorks = "Your progress is saved again.";

// Hands the rest cues on to the platform while the person wants them.
class ChosenCues final : public Cues {
  public:
    // Holds the preferences by reference, not as a copy, so a change made by setRestCues governs
    // the very next cue.
    ChosenCues(Cues& to, const prefs::Preferences& chosen) : to_(to), chosen_(chosen) {}
    void rest(const RestCue& cue) override {
        if (chosen_.restCues) to_.rest(cue);
    }
    void dayStarted() override {
        if (chosen_.restCues) to_.dayStarted();
    }

  private:
    Cues& to_;
    const prefs::Preferences& chosen_;
};

// The platform the screens see: the backend's, with the cues going through `cues`.
Platform withCues(const Platform& p, Cues& cues) {
    // Matched by position: a field added to Platform or moved there needs the same change here.
    return Platform{p.renderer, p.sound,  cues,    p.clock, p.dialogs, p.urls,   p.notifier,
                    p.notices,  p.random, p.power, p.log,   p.ads,     p.social, p.dataDir};
}

}  // namespace

struct App::Impl {
    Impl(Platform& p, EngineTrace* trace)
        : preferences(prefs::read(p.dataDir, [&p](std::string_view line) { p.log.line(line); })),
          cues(p.cues, preferences),
          platform(withCues(p, cues)),
          registry(makeRegistry()),
          engine(registry, trace),
          store(p.dataDir, [&p](std::string_view line) { p.log.line(line); }),
          context{engine, state, platform, store} {
        engine.setContext(&context);
        engine.setOutcomeListener(
            [this](const SocialOutcome& outcome) { showShareOutcome(platform, outcome); });
        store.onSaving([this](IniStore::Saving saving) { tellSaving(saving); });
        if (!files::canWriteIn(p.dataDir)) {
            // Every save will fail: said once now, and not again at the first failure.
            const std::string text =
                "Nothing can be saved: the data folder " + p.dataDir.string() +
                " cannot be written. Your progress is kept while the app runs.";
            platform.log.line(text);
            platform.notices.notice(kNoticeTitle, text);
            // tellSaving then drops the first Failing report as already told, but still announces
            // a later recovery.
            toldFailing = true;
        }
    }

    // One notice (and a log line) when saving starts to fail, one when it works again.
    void tellSaving(IniStore::Saving saving) {
        const bool failing = saving == IniStore::Saving::Failing;
        if (failing == toldFailing) return;
        toldFailing = failing;
        const std::string_view text = failing ? kSavingFails : kSavingWorks;
        platform.log.line(failing ? "saving fails: progress is kept in memory until it can be saved"
                                  : "saving works again");
        platform.notices.notice(kNoticeTitle, text);
    }

    // Counts frames while a failed save waits; the store retries when it reaches the period.
    void retryWhenDue() {
        if (!store.pending()) {
            framesWaiting = 0;
            return;
        }
        // With a period of 150, the first 149 waiting frames return here and the 150th retries.
        if (++framesWaiting < kSaveRetryFrames) return;
        framesWaiting = 0;
        store.retry();
    }

    // Construction follows this order: cues refers to preferences, platform to cues, the engine to
    // the registry, and context to engine, state, platform and store. Moving a dependent member
    // above what it refers to would use something not built yet.
    prefs::Preferences preferences;
    ChosenCues cues;
    Platform platform;
    Registry registry;
    Engine engine;
    AppState state;
    IniStore store;
    Context context;
    bool toldFailing = false;
    int framesWaiting = 0;
    KeyboardFocus focus;
    long titledScreen = -1;
    std::string title;
};

App::App(Platform& platform, EngineTrace* trace) : impl_(std::make_unique<Impl>(platform, trace)) {}
// Defined here, where Impl is complete, because unique_ptr cannot delete an incomplete type.
App::~App() = default;

void App::launch() {
    if (const auto repaired = save::repairTotal(impl_->store)) impl_->platform.log.line(*repaired);
    impl_->engine.launch();
    impl_->engine.create(kAdvertisingName);
}

bool App::frame(const InputEvents& inputs) {
    stepFrame(inputs);
    return draw();
}

void App::stepFrame(const InputEvents& inputs) {
    impl_->engine.stepFrame(inputs);
    impl_->retryWhenDue();
}

bool App::draw() {
    LimitedRenderer limited(impl_->platform.renderer);
    return impl_->engine.draw(limited);
}

long App::nextDue() const {
    const long due = impl_->engine.nextDue();
    if (!impl_->store.pending()) return due;
    // At frame 1000 with 40 frames waited, the retry falls in frame 1000 + (150 - 40) = 1110.
    const long retry = impl_->engine.frame() + (kSaveRetryFrames - impl_->framesWaiting);
    return std::min(due, retry);
}

void App::skipTo(long frame) {
    const long counted = frame - impl_->engine.frame();
    if (counted <= 0) return;
    impl_->engine.skipTo(frame);
    // Skipped frames count as waited: going from frame 1000 to 1109 lifts a count of 40 to 149, so
    // running frame 1110 makes it 150 and retries.
    if (impl_->store.pending()) impl_->framesWaiting += static_cast<int>(counted);
}

Description App::describe() {
    DrawList draws;
    LimitedRenderer limited(draws);
    // drawNow, since draw may decline when nothing has changed and would leave the list empty.
    impl_->engine.drawNow(limited);
    return vantor::describe(impl_->engine, draws);
}

std::optional<Press> App::key(FocusKey key) {
    return impl_->focus.key(key, describe());
}

std::optional<Rect> App::focusRing() {
    if (!impl_->focus.any()) return std::nullopt;
    return impl_->focus.focused(describe());
}

std::optional<std::size_t> App::focusedButton() {
    if (!impl_->focus.any()) return std::nullopt;
    return impl_->focus.focusedIndex(describe());
}

const std::string& App::screenTitle() {
    const Screen* newest = nullptr;
    for (const Controller* c : impl_->engine.live())
        if (const auto* screen = dynamic_cast<const Screen*>(c)) newest = screen;
    // Serial 0 stands for no screen, and titledScreen starts at -1, so the first call looks the
    // title up even when there is none.
    const long serial = newest != nullptr ? newest->serial() : 0;
    if (serial != impl_->titledScreen) {
        impl_->titledScreen = serial;
        impl_->title = newest != nullptr ? newest->title() : "";
    }
    return impl_->title;
}

void App::quit() {
    impl_->store.retry();
}

bool App::restCues() const {
    return impl_->preferences.restCues;
}

bool App::setRestCues(bool on) {
    Platform& p = impl_->platform;
    const auto log = [&p](std::string_view line) { p.log.line(line); };
    // The file's other choices as they stand now (the reminders' switch may have changed since
    // it was read).
    prefs::Preferences chosen = prefs::read(p.dataDir, log);
    chosen.restCues = on;
    impl_->preferences = chosen;
    return static_cast<bool>(prefs::write(p.dataDir, chosen, log));
}

bool App::reminders() const {
    Platform& p = impl_->platform;
    return prefs::read(p.dataDir, [&p](std::string_view line) { p.log.line(line); }).reminders;
}

bool App::setReminders(bool on) {
    Platform& p = impl_->platform;
    const auto log = [&p](std::string_view line) { p.log.line(line); };
    // Read again: the waiter and the browser's worker read the file too, and the rest cues'
    // switch may have been stored since.
    prefs::Preferences chosen = prefs::read(p.dataDir, log);
    chosen.restCues = impl_->preferences.restCues;
    if (on && !chosen.reminders) chosen.remindersOnSince = p.clock.now();
    chosen.reminders = on;
    impl_->preferences = chosen;
    return static_cast<bool>(prefs::write(p.dataDir, chosen, log));
}

Engine& App::engine() {
    return impl_->engine;
}
AppState& App::state() {
    return impl_->state;
}
IniStore& App::store() {
    return impl_->store;
}

}  // namespace vantor
