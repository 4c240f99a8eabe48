#include "services/services.hpp"

namespace vantor {

void addServices(Registry& /*registry*/) {}

void showShareOutcome(Platform& /*platform*/, const SocialOutcome& /*outcome*/) {}

}  // namespace vantor
