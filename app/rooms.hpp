// The room table: which controller each room starts with, and the check that every controller
// the app creates by name is registered.
#pragma once

#include <string>
#include <vector>

#include "app/engine.hpp"

namespace vantor {

inline constexpr const char* kTrainingStart = "obj_training_control";
inline constexpr const char* kRecordStart = "obj_record_control";
inline constexpr const char* kSettingStart = "obj_setting_control";

// Names the starting controller of each of the four rooms.
void addRoomTable(Registry& registry);

// What the registry lacks of the controllers the app creates by name: each room's starting
// controller, the advertising controller started with the app and the two share controllers the
// screens start. Each entry names the controller and who needs it; empty when nothing is missing.
std::vector<std::string> missingControllers(const Registry& registry);

// Throws std::logic_error naming every missing controller, so a misspelt or forgotten
// registration stops the app at start-up instead of showing a blank screen later.
void requireControllers(const Registry& registry);

}  // namespace vantor
