#include "app/main_menu.hpp"

#include "app/engine.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace vantor {

MainMenu::MainMenu(std::string name) : Screen(std::move(name)) {
    auto open = [this](UrlKind which, std::string_view address) {
        return [this, which, address] { platform().urls.open(which, address); };
    };
    auto go = [this](Room room) { return [this, room] { engine().switchRoom(room); }; };
    setBands({
        {Span::open(600, 675), Span::any(), true, go(Room::Training)},
        {Span::open(675, 745), Span::any(), true, open(UrlKind::Store, build::kStoreUrl)},
        {Span::open(745, 815), Span::any(), true, go(Room::Record)},
        {Span::open(815, 900), Span::open(430, 1e9), true,
         open(UrlKind::FacebookPage, build::kFacebookPageUrl)},
        {Span::open(815, 900), Span::open(-1e9, 230), true,
         open(UrlKind::Developer, build::kDeveloperUrl)},
        {Span::open(815, 900), Span::open(235, 405), true, go(Room::Setting)},
    });
}

void MainMenu::onCreate() {
    startArming();
    platform().power.off();
    state().title = "Chest Workout";
    IniStore& s = store();
    s.open(save::kFileName);
    state().nextworkout = s.readReal(save::kSave1, save::kNextworkout, platform().clock.now());
    s.close();
}

void MainMenu::onDraw(Renderer& r) {
    drawTitleLine(r);
    r.image("icon", 0, 320, 420);
    r.image("training", 0, 320, 637);
    r.image("full_version", 0, 320, 710);
    r.image("record", 0, 320, 780);
    r.image("more_apps", 0, 115, 857);
    r.image("settings", 0, 320, 857);
    r.image("facebook", 0, 535, 857);
}

}  // namespace vantor
