// A save file in the app's own layout, read without parsing it whole: what lets a sync of a long
// history cost little more than moving its bytes. A text is in the layout when it is what the
// save store writes: "[name]" headers and "key=value" lines, LF line ends, the sections save1,
// Sync, Date and Dailytotal at most once each and no other, and a log whose keys run 0 … n−1 in
// order in both log sections, its dates quoted without escapes and its push-ups whole numbers
// written as the store writes them. Anything else is read the long way (IniDocument), which
// gives the same answers; these only make the common case short.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::sync::layout {

struct Sections {
    // Each section's lines, after its header line; empty when the section is not there.
    std::string_view save1, sync, date, dailytotal;
    bool hasSave1 = false, hasSync = false, hasDate = false, hasDailytotal = false;
    // Where the Sync section (header included) lies in the text, for replacing it, and where
    // the save1 section ends, for putting one after it.
    std::size_t syncBegin = 0, syncEnd = 0, save1End = 0;
};

// The sections of `text`, or nothing when it is not in the layout at this level (another
// section, a repeated one, CR, NUL, a line before the first header).
std::optional<Sections> sectionsOf(std::string_view text);

// A log in the layout: keys first … first+days−1 in order in both sections, each date a quoted
// text without escapes, each day's push-ups a whole number (no sign, no fraction, no leading
// zero) of at most seven digits. Its length, the sum and the most of its push-ups, or nothing.
struct Log {
    std::size_t days = 0;
    double sum = 0;
    double most = 0;
};
std::optional<Log> strictLog(std::string_view date, std::string_view dailytotal,
                             std::size_t first = 0);

// The lines of a section after its first `skip` lines.
std::string_view linesAfter(std::string_view lines, std::size_t skip);

// A "Days" line as runs (device, count) with neighbours of one device joined; nothing when it
// is malformed.
struct Run {
    std::string device;  // "-": not known
    std::size_t count = 0;
    bool operator==(const Run&) const = default;
};
std::optional<std::vector<Run>> runsOf(std::string_view line);
std::string lineOf(const std::vector<Run>& runs);

}  // namespace vantor::sync::layout
