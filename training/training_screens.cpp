#include "training/training_screens.hpp"

namespace vantor {

void addTrainingScreens(Registry& /*registry*/) {}

}  // namespace vantor
