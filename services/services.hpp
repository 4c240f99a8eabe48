// The background controllers that talk to outside services: the advertising controller and the
// social share controllers. They draw nothing and take no presses.
#pragma once

#include <string>

#include "app/engine.hpp"
#include "app/service_names.hpp"

namespace vantor {

// Registers oControl, obj_Facebook_Init and obj_Facebook_Init_record.
void addServices(Registry& registry);

// What the message box says of a share request's outcome: what happened, never a post that was
// not made.
std::string shareOutcomeText(const SocialOutcome& outcome);

// Tells the user how a share request ended; the request may outlive the controller that made it.
void showShareOutcome(Platform& platform, const SocialOutcome& outcome);

}  // namespace vantor
