// The screens of a training day in rm_training: overview, sets and rests, tutorials, feedback
// and outcome screens.
#pragma once

#include "app/engine.hpp"

namespace vantor {

// Registers every controller of rm_training.
void addTrainingScreens(Registry& registry);

}  // namespace vantor
