// Compiled with the include root of training/: a header of a folder it may not use (screens
// know the background controllers only by name, through app/service_names.hpp).
#include "services/services.hpp"
