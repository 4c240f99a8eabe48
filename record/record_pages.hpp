// The four record pages of rm_record.
#pragma once

#include "app/engine.hpp"

namespace vantor {

// Registers obj_record_control ... obj_record_control4.
void addRecordPages(Registry& registry);

}  // namespace vantor
