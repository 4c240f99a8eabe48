#include "app/rooms.hpp"

#include "app/main_menu.hpp"

namespace vantor {

void addRoomTable(Registry& registry) {
    registry.add<MainMenu>(MainMenu::kName);
    registry.setStart(Room::Start, MainMenu::kName);
    registry.setStart(Room::Training, kTrainingStart);
    registry.setStart(Room::Record, kRecordStart);
    registry.setStart(Room::Setting, kSettingStart);
}

}  // namespace vantor
