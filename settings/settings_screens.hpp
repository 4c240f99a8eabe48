// The settings screen and the reset confirmation of rm_setting. The settings screen sets the
// difficulty and level digits of the progress code directly and writes the result at once; the
// confirmation deletes the save file and restarts the app.
#pragma once

#include "app/engine.hpp"
#include "app/rooms.hpp"

namespace vantor {

inline constexpr const char* kSettingsName = kSettingStart;  // "obj_setting_control"
inline constexpr const char* kResetName = "obj_reset_control";

// Registers obj_setting_control and obj_reset_control.
void addSettingsScreens(Registry& registry);

}  // namespace vantor
