// The settings screen and the reset confirmation of rm_setting.
#pragma once

#include "app/engine.hpp"

namespace vantor {

// Registers obj_setting_control and obj_reset_control.
void addSettingsScreens(Registry& registry);

}  // namespace vantor
