// The number field of the integer dialog, alike in the window and the page: what it holds is
// exactly what was typed, and it is a number only when it is an optional minus sign followed by
// digits, with blanks around them or not (" 12 " is 12). Anything else ("12.7", "1e9", "+5", "-") is refused with a short hint, never read as
// some other number. A number outside the dialog's range is the nearest end of it.
#pragma once

#include <optional>
#include <string_view>

namespace vantor::shared {

// The hint shown under the field while its text is not a whole number.
inline constexpr std::string_view kWholeNumberHint = "Type a whole number, such as 12 or -5.";

// The number the field's text stands for, kept in [min, max]; nothing when the text is not an
// optional '-' followed by one or more ASCII digits, between spaces or tabs or none.
std::optional<int> wholeNumber(std::string_view text, int min, int max);

}  // namespace vantor::shared
