// The motivational sayings, one of which each training day's reminder carries as its message.
#pragma once

#include <span>
#include <string_view>

namespace vantor {

// Sixteen sayings in UTF-8, each one short sentence; the reminder picks one, each equally
// likely.
std::span<const std::string_view> sayings();

}  // namespace vantor
