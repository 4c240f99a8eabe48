#include "shell/app.hpp"

#include <string>

#include "app/engine.hpp"
#include "app/rooms.hpp"
#include "app/screen.hpp"
#include "app/state.hpp"
#include "app/text_limit.hpp"
#include "record/record_pages.hpp"
#include "save/ini_store.hpp"
#include "services/services.hpp"
#include "settings/settings_screens.hpp"
#include "training/training_screens.hpp"

namespace vantor {

namespace {

// Stands in for a room's starting screen that is not built: draws nothing, only clicks.
class BlankScreen : public Screen {
  public:
    using Screen::Screen;
};

Registry makeRegistry() {
    Registry registry;
    addRoomTable(registry);
    addTrainingScreens(registry);
    addRecordPages(registry);
    addSettingsScreens(registry);
    addServices(registry);
    for (Room room : {Room::Start, Room::Training, Room::Record, Room::Setting}) {
        const std::string& start = registry.start(room);
        if (!registry.has(start)) registry.add<BlankScreen>(start);
    }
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
    if (impl_->registry.has(kAdvertisingName)) impl_->engine.create(kAdvertisingName);
}

void App::frame(const InputEvents& inputs) {
    LimitedRenderer limited(impl_->platform.renderer);
    impl_->engine.runFrame(inputs, limited);
}

Engine& App::engine() {
    return impl_->engine;
}
AppState& App::state() {
    return impl_->state;
}

}  // namespace vantor
