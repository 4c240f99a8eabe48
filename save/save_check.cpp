/*
 * A text is judged in two stages: first the single values outside the log, then the log day by
 * day, and the first thing found wrong ends the check with its refusal. The first stage also
 * serves on its own for a document whose log is judged elsewhere. It has to come first, because
 * the walk over the log relies on a day count already known to be whole and bounded. Apart from
 * the checks, a total that does not read as a number is rebuilt in the device's own file from its
 * logged days.
 */
#include "save/save_check.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/real_text.hpp"
#include "program/datetime.hpp"
#include "program/workout.hpp"
#include "save/merge.hpp"
#include "save/save_file.hpp"

namespace vantor::save {

namespace {

// A number as the refusal says it: "0" also for -0.
std::string said(double value) {
    return value == 0 ? std::string("0") : base::shortestText(value);
}

// 2.5 fails because its floor is 2, and a NaN fails the first comparison. The upper bound keeps
// the loop over the days finite and the count small enough to convert to an integer.
bool isDayCount(double value) {
    return value >= 0 && std::floor(value) == value &&
           value <= static_cast<double>(IniDocument::kMaxParsedEntries);
}

// "Nextworkout" from the first moment of the first year to the last of the last.
bool isNextworkout(double value) {
    static const double first = program::toDateTime({kFirstNextworkoutYear, 1, 1, 0, 0, 0});
    // The first moment of the year after the last one, compared with < below, so that any time of
    // day on 31 December of the last year still passes.
    static const double last = program::toDateTime({kLastNextworkoutYear + 1, 1, 1, 0, 0, 0});
    return value >= first && value < last;
}

}  // namespace

namespace {

// The refusal for what a save file holds outside its log's lines ("" when none); `resetOnly`
// is set for a history just reset, which holds its generation alone.
std::string outsideLogRefusal(const IniDocument& doc, bool emptyText, bool& resetOnly) {
    resetOnly = false;
    // A key that is there must read as a number: a document reads no NaN, infinity or other
    // text as a real, and a reader would take its default in its place.
    const std::pair<std::string_view, const char*> numbers[] = {
        {kProgress, "progress code"},
        {kTotal, "push-up total"},
        {kDay, "count of training days"},
        {kNextworkout, "next training date"},
        {kFirsttime, "fitness test's mark"}};
    // Only a key that is present and unreadable is refused here; whether an absent one is
    // acceptable is decided further down.
    for (const auto& [key, words] : numbers) {
        if (doc.contains(kSave1, key) && !doc.findReal(kSave1, key))
            return std::string("its ") + words + " is not a number";
    }
    const double* progress = doc.findReal(kSave1, kProgress);
    const double* total = doc.findReal(kSave1, kTotal);
    const double* day = doc.findReal(kSave1, kDay);
    if (!progress) {
        // Stray log lines count as well, so a file with days but no progress code is told that the
        // code is missing and is never taken for a reset history.
        const bool anySave = total || day || doc.findReal(kSave1, kFirsttime) ||
                             doc.findReal(kSave1, kNextworkout) || doc.keyCount(kDate) > 0 ||
                             doc.keyCount(kDailytotal) > 0;
        if (!anySave && doc.findString(kSync, kGeneration)) {
            // The refusal returned with this flag is empty, just as for a file that passes, so a
            // caller has to look at the flag to tell the two apart.
            resetOnly = true;
            return {};
        }
        if (!anySave) return emptyText ? "it is empty" : "it holds no saved training of this app";
        return "it has no progress code";
    }
    if (!program::isValidCode(*progress))
        return "its progress code " + said(*progress) + " is none the app knows";
    if (day && !isDayCount(*day))
        return "its count of training days is not a whole number the app can hold";
    if (total && *total < 0) return "its push-up total is below zero";
    if (total && *total > kMaxTotal)
        return "its push-up total " + said(*total) + " is more than anyone can do";
    if (const double* next = doc.findReal(kSave1, kNextworkout); next && !isNextworkout(*next))
        return "its next training date is not between the years " +
               std::to_string(kFirstNextworkoutYear) + " and " +
               std::to_string(kLastNextworkoutYear);
    // With "Day" absent or 0 a missing total is accepted, as no logged push-ups depend on it.
    if (day && *day > 0 && !total) return "it has training days but no push-up total";
    return {};
}

}  // namespace

std::string checkOutsideLog(const IniDocument& doc) {
    bool resetOnly = false;
    std::string refusal = outsideLogRefusal(doc, false, resetOnly);
    // Without this the empty refusal of a reset history would read as a pass.
    if (resetOnly) return "it holds no log";
    return refusal;
}

CheckedSave checkSaveFile(std::string_view text) {
    CheckedSave checked;
    // Moves the result out, so each use must return at once. The document parsed so far goes along
    // with the refusal, while `days` and `total` are still 0.
    auto refuse = [&](std::string why) {
        checked.refusal = std::move(why);
        return std::move(checked);
    };
    if (text.find('\0') != std::string_view::npos) return refuse("it holds binary data");
    checked.document = IniDocument::parse(text);
    const IniDocument& doc = checked.document;
    if (doc.tooLarge())
        return refuse("it is too large: it holds more than " +
                      std::to_string(IniDocument::kMaxParsedEntries) +
                      " sections and keys, the most a save file may hold (two keys a training "
                      "day)");
    bool resetOnly = false;
    if (std::string why = outsideLogRefusal(doc, text.empty(), resetOnly); !why.empty())
        return refuse(std::move(why));
    // Passes with `days` and `total` at 0, and there is no log to walk.
    if (resetOnly) return checked;
    const double* total = doc.findReal(kSave1, kTotal);
    const double* day = doc.findReal(kSave1, kDay);
    const double days = day ? *day : 0;
    // Keys count from 0 but the refusals count from 1: with "Day" = 5 and key 3 absent, the
    // message names day 4. With no "Day" the loop does not run, and the key counts after it must
    // then be 0.
    for (double n = 0; n < days; ++n) {
        const std::string key = logKey(n);
        const double* pushUps = doc.findReal(kDailytotal, key);
        // Presence is tested before readability, so that a missing line and a garbled one get
        // different refusals.
        if (!doc.contains(kDate, key) || !doc.contains(kDailytotal, key))
            return refuse("its training-day log lacks day " + said(n + 1));
        // There but unreadable: said with the line that holds it, for a person to mend.
        if (!doc.findString(kDate, key))
            return refuse("the date of day " + said(n + 1) +
                          " of its training-day log does not read as text (key " + key + " of [" +
                          std::string(kDate) + "])");
        if (!pushUps)
            return refuse("the push-ups of day " + said(n + 1) +
                          " of its training-day log are not a number (key " + key + " of [" +
                          std::string(kDailytotal) + "])");
        if (*pushUps < 0 || *pushUps > kMaxDailyPushUps)
            return refuse("day " + said(n + 1) + " of its training-day log has " + said(*pushUps) +
                          " push-ups, which no one does in a day");
    }
    // Keys 0 … Day−1 and no others: a day beyond the count would be dropped by every reader.
    if (doc.keyCount(kDate) != static_cast<std::size_t>(days) ||
        doc.keyCount(kDailytotal) != static_cast<std::size_t>(days))
        return refuse("its count of training days does not match its training-day log");
    // Set only after the last check. The conversion from an absent total to 0 can happen only with
    // no training days, since a log with days was refused without one.
    checked.days = days;
    checked.total = total ? *total : 0;
    return checked;
}

std::optional<std::string> repairTotal(IniStore& store) {
    store.open(kFileName);
    const IniDocument* doc = store.document();
    std::optional<std::string> line;
    // A missing total is left alone: only a key that is there but does not read as a number leads
    // to a repair.
    if (doc != nullptr && doc->contains(kSave1, kTotal)) {
        const double* total = doc->findReal(kSave1, kTotal);
        if (!total) {
            double sum = 0;
            // Each day is held to the range the check accepts, so days of 20, -5 and 30 add up to
            // 50, not 45.
            for (const LoggedDay& day : readLog(*doc))
                sum += std::clamp(day.pushUps, 0.0, kMaxDailyPushUps);
            // Many large days could still add up to more than the check allows, and the repaired
            // file would then be refused for its total.
            sum = std::min(sum, kMaxTotal);
            store.writeReal(kSave1, kTotal, sum);
            line =
                "the save file's push-up total was no number a person can have; it is now the "
                "sum of its training days, " +
                said(sum);
        }
    }
    // Reached on each path, whether or not there was a document or a repair.
    store.close();
    return line;
}

}  // namespace vantor::save
