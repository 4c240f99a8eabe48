/*
 * Parses a text into a document and tests it step by step, stopping at the first failure, whose
 * clause becomes the refusal. The number of days is bounded before the log is walked, since that
 * walk runs once per day. Days and total are filled in only after the last test, so a refused
 * result leaves both at 0.
 */
#include "save/save_check.hpp"

#include <cmath>
#include <utility>

#include "base/real_text.hpp"
#include "program/workout.hpp"
#include "save/save_file.hpp"

namespace vantor::save {

namespace {

// A number as the refusal says it: "0" also for -0.
std::string said(double value) {
    return value == 0 ? std::string("0") : base::shortestText(value);
}

// 3.5 fails the floor test; 1e300 passes it as a whole number, so only the upper bound stops it
// from driving the log loop.
bool isDayCount(double value) {
    return value >= 0 && std::floor(value) == value &&
           value <= static_cast<double>(IniDocument::kMaxParsedEntries);
}

}  // namespace

CheckedSave checkSaveFile(std::string_view text) {
    CheckedSave checked;
    // Moves `checked` out, so a caller must return the result at once.
    auto refuse = [&](std::string why) {
        checked.refusal = std::move(why);
        return std::move(checked);
    };
    if (text.find('\0') != std::string_view::npos) return refuse("it holds binary data");
    checked.document = IniDocument::parse(text);
    const IniDocument& doc = checked.document;
    // Reals only: a document never reads a NaN or an infinity as one.
    const double* progress = doc.findReal(kSave1, kProgress);
    const double* total = doc.findReal(kSave1, kTotal);
    const double* day = doc.findReal(kSave1, kDay);
    if (!progress) {
        // A lone "Total" is enough to get the narrower refusal below.
        if (!total && !day && !doc.findReal(kSave1, kFirsttime))
            return refuse(text.empty() ? "it is empty" : "it holds no saved training of this app");
        return refuse("it has no progress code");
    }
    if (!program::isValidCode(*progress))
        return refuse("its progress code " + said(*progress) + " is none the app knows");
    if (day && !isDayCount(*day))
        return refuse("its count of training days is not a whole number the app can hold");
    if (total && *total < 0) return refuse("its push-up total is below zero");
    const double days = day ? *day : 0;
    if (days > 0 && !total) return refuse("it has training days but no push-up total");
    // With "Day" = 4 this looks up keys "0" to "3"; a gap at "3" is reported as day 4. Entries
    // past the count are not looked at.
    for (double n = 0; n < days; ++n) {
        const std::string key = logKey(n);
        if (!doc.findString(kDate, key) || !doc.findReal(kDailytotal, key))
            return refuse("its training-day log lacks day " + said(n + 1));
    }
    checked.days = days;
    checked.total = total ? *total : 0;
    return checked;
}

}  // namespace vantor::save
