#include "app/main_menu.hpp"

#include "app/engine.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// The bottom row's bands share their y bounds; its images sit a little above the band's middle.
constexpr Span kBottomRow = Span::open(815, 900);
constexpr double kBottomRowImageY = 857;

}  // namespace

// Every button waits for the arming delay. The images do not all sit on the middles of their
// bands, so each row gives its point.
MainMenu::MainMenu(std::string name)
    : Screen(std::move(name)),
      training_{.band = Band::across(Span::open(600, 675)),
                .picture = Picture{.name = "training", .at = Point{320, 637}},
                .action = [this] { engine().switchRoom(Room::Training); }},
      fullVersion_{.band = Band::across(Span::open(675, 745)),
                   .picture = Picture{.name = "full_version", .at = Point{320, 710}},
                   .action = [this] { platform().urls.open(UrlKind::Store, build::kStoreUrl); }},
      record_{.band = Band::across(Span::open(745, 815)),
              .picture = Picture{.name = "record", .at = Point{320, 780}},
              .action = [this] { engine().switchRoom(Room::Record); }},
      facebook_{
          .band = {.y = kBottomRow, .x = Span::above(430)},
          .picture = Picture{.name = "facebook", .at = Point{535, kBottomRowImageY}},
          .action =
              [this] { platform().urls.open(UrlKind::FacebookPage, build::kFacebookPageUrl); },
          .name = "Vantor on Facebook"},
      moreApps_{
          .band = {.y = kBottomRow, .x = Span::below(230)},
          .picture = Picture{.name = "more_apps", .at = Point{115, kBottomRowImageY}},
          .action = [this] { platform().urls.open(UrlKind::Developer, build::kDeveloperUrl); }},
      settings_{.band = {.y = kBottomRow, .x = Span::open(235, 405)},
                .picture = Picture{.name = "settings", .at = Point{320, kBottomRowImageY}},
                .action = [this] { engine().switchRoom(Room::Setting); }} {
    // Top to bottom; in the bottom row Facebook first, then More Apps and Settings.
    setButtons({&training_, &fullVersion_, &record_, &facebook_, &moreApps_, &settings_});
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

// Top to bottom, the bottom row from left to right.
void MainMenu::onDraw(Renderer& r) {
    drawTitleLine(r);
    r.image("icon", 0, 320, 420);
    for (const Button* button :
         {&training_, &fullVersion_, &record_, &moreApps_, &settings_, &facebook_})
        drawButton(r, *button);
}

}  // namespace vantor
