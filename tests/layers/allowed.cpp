// Compiled with the include root of training/: a header of a folder it may use.
#include "app/engine.hpp"
