// The four record pages of rm_record. Page 1 shows the totals, the next training day and the
// five newest training days; pages 2 to 4 list the next ten each, so together they show the last
// 35. Every page reads its rows from the save file on every frame and keeps no copy of the log.
#pragma once

#include "app/engine.hpp"
#include "app/rooms.hpp"

namespace vantor {

// Controller names of the pages, in page order; page 1 is the room's starting controller.
inline constexpr const char* kRecordPage1 = kRecordStart;  // "obj_record_control"
inline constexpr const char* kRecordPage2 = "obj_record_control2";
inline constexpr const char* kRecordPage3 = "obj_record_control3";
inline constexpr const char* kRecordPage4 = "obj_record_control4";

// Registers obj_record_control ... obj_record_control4.
void addRecordPages(Registry& registry);

}  // namespace vantor
