// The room table: which controller each room starts with.
#pragma once

#include "app/engine.hpp"

namespace vantor {

inline constexpr const char* kTrainingStart = "obj_training_control";
inline constexpr const char* kRecordStart = "obj_record_control";
inline constexpr const char* kSettingStart = "obj_setting_control";

// Names the starting controller of each of the four rooms.
void addRoomTable(Registry& registry);

}  // namespace vantor
