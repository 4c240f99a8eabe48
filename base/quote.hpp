// Strings in double quotes with \" \\ \r \n escaped and every other byte as it is: how the save
// file stores a string and how the simulator prints one.
#pragma once

#include <string>
#include <string_view>

namespace vantor::base {

void appendQuoted(std::string& out, std::string_view text);
std::string quoted(std::string_view text);

// The inverse of quoted(): `text` starts and ends with '"', holds no other unescaped '"' and no
// escape but those four. False for anything else.
bool unquote(std::string_view text, std::string& out);

}  // namespace vantor::base
