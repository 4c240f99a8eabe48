/*
 * Joins the app's name to the build's version at compile time.
 */
#include "shell/version.hpp"

#ifndef VANTOR_VERSION
#error "VANTOR_VERSION is the project's version, set by the build"
#endif

namespace vantor {

// VANTOR_VERSION must expand to a quoted literal, or the two cannot join.
const char* appVersionText() {
    return "Vantor Chest Workout " VANTOR_VERSION;
}

}  // namespace vantor
