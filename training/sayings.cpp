/*
 * Keeps the reminder's messages in a constant table of string views and hands it out as a
 * read-only span, so a caller can pick by index without copying text.
 */
#include "training/sayings.hpp"

#include <array>

namespace vantor {

namespace {

// The apostrophes are the typographic U+2019, written as UTF-8.
constexpr std::array<std::string_view, 16> kSayings{
    "Every push-up counts toward the next one.",
    "Strength grows one rep at a time.",
    "Rest well today, train hard tomorrow.",
    "Your only rival is who you were yesterday.",
    "Small efforts, repeated, build big results.",
    "Champions are made when nobody\u2019s watching.",
    "Discipline carries you where motivation won\u2019t.",
    "Today\u2019s sweat is the price of strength.",
    "Character shows on the last hard rep.",
    "Winners keep going after the burn starts.",
    "A steady pace wins the long program.",
    "Effort beats talent when talent rests.",
    "Keep your core tight and your goals tighter.",
    "Each training day makes you a little stronger.",
    "Finish the set, then finish the day.",
    "Get down, push up, and rise again!",
};

}  // namespace

// The span and its views point at static storage, so they stay valid for the whole run. A new
// saying needs the array's size raised too; a size larger than the list would leave empty sayings
// at the end.
std::span<const std::string_view> sayings() {
    return kSayings;
}

}  // namespace vantor
