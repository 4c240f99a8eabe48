/*
 * Ties each room to the name of its starting controller and checks that the names the app relies
 * on are registered. Of the four starting controllers only the main menu is registered here; the
 * other three are bare names, so their controllers must be added to the same registry before
 * requireControllers runs. missingControllers gathers the gaps, and requireControllers turns them
 * into one exception.
 */
#include "app/rooms.hpp"

#include <stdexcept>

#include "app/main_menu.hpp"
#include "app/service_names.hpp"

namespace vantor {

void addRoomTable(Registry& registry) {
    registry.add<MainMenu>(MainMenu::kName);
    registry.setStart(Room::Start, MainMenu::kName);
    registry.setStart(Room::Training, kTrainingStart);
    registry.setStart(Room::Record, kRecordStart);
    registry.setStart(Room::Setting, kSettingStart);
}

std::vector<std::string> missingControllers(const Registry& registry) {
    std::vector<std::string> missing;
    // An absent controller becomes an entry such as "obj_record_control (starts ...)"; the search
    // goes on, so one run reports every gap.
    auto need = [&](const std::string& name, std::string_view who) {
        if (!registry.has(name)) missing.push_back(name + " (" + std::string(who) + ")");
    };
    // A room with no starting controller at all already fails in Registry::start.
    for (Room room : {Room::Start, Room::Training, Room::Record, Room::Setting})
        need(registry.start(room), "starts " + std::string(roomName(room)));
    need(kAdvertisingName, "started with the app");
    need(kShareName, "the completion screens' share button");
    need(kRecordShareName, "the record pages' Facebook button");
    return missing;
}

void requireControllers(const Registry& registry) {
    const std::vector<std::string> missing = missingControllers(registry);
    if (missing.empty()) return;
    std::string message = "controllers not registered:";
    for (const std::string& m : missing) message += " " + m + ";";
    // Drops the semicolon after the last entry.
    message.pop_back();
    throw std::logic_error(message);
}

}  // namespace vantor
