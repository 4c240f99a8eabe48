// The background controllers that talk to outside services: the advertising controller and the
// social share controllers. They draw nothing and take no presses.
#pragma once

#include "app/engine.hpp"

namespace vantor {

inline constexpr const char* kAdvertisingName = "oControl";
// The share controllers: the completion screens' one and the record pages' one.
inline constexpr const char* kShareName = "obj_Facebook_Init";
inline constexpr const char* kRecordShareName = "obj_Facebook_Init_record";

// Registers oControl, obj_Facebook_Init and obj_Facebook_Init_record.
void addServices(Registry& registry);

// Tells the user how a share request ended; the request may outlive the controller that made it.
void showShareOutcome(Platform& platform, const SocialOutcome& outcome);

}  // namespace vantor
