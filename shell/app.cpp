#include "shell/app.hpp"

#include <string>

#include "app/engine.hpp"
#include "app/rooms.hpp"
#include "app/state.hpp"
#include "record/record_pages.hpp"
#include "save/ini_store.hpp"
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
    requireControllers(registry);
    return registry;
}

}  // namespace

struct App::Impl {
    Impl(Platform& p, EngineTrace* trace)
        : platform(p),
          registry(makeRegistry()),
          engine(registry, trace),
          store(p.dataDir, [&p](std::string_view line) { p.log.line(line); }),
          context{engine, state, platform, store} {
        engine.setContext(&context);
        engine.setOutcomeListener(
            [this](const SocialOutcome& outcome) { showShareOutcome(platform, outcome); });
    }

    Platform& platform;
    Registry registry;
    Engine engine;
    AppState state;
    IniStore store;
    Context context;
};

App::App(Platform& platform, EngineTrace* trace) : impl_(std::make_unique<Impl>(platform, trace)) {}
App::~App() = default;

void App::launch() {
    impl_->engine.launch();
    impl_->engine.create(kAdvertisingName);
}

void App::frame(const InputEvents& inputs) {
    impl_->engine.runFrame(inputs, impl_->platform.renderer);
}

Engine& App::engine() {
    return impl_->engine;
}
AppState& App::state() {
    return impl_->state;
}

}  // namespace vantor
