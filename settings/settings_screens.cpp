#include "settings/settings_screens.hpp"

namespace vantor {

void addSettingsScreens(Registry& /*registry*/) {}

}  // namespace vantor
