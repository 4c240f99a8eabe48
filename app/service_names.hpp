// The names of the background controllers (services/) that screens create or end by name: the
// screens know them only by these names, never by their classes.
#pragma once

namespace vantor {

inline constexpr const char* kAdvertisingName = "oControl";
// The share controllers: the completion screens' one and the record pages' one.
inline constexpr const char* kShareName = "obj_Facebook_Init";
inline constexpr const char* kRecordShareName = "obj_Facebook_Init_record";

}  // namespace vantor
