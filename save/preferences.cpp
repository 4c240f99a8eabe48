/*
 * Reading and writing share one loader, which turns the file into a JSON object, or into none when
 * it is missing, unusable or unreadable for the moment. A read lays the members it recognises over
 * the struct's defaults. A write loads the file afresh, changes its own members in that object and
 * replaces the file whole, so it needs no read before it.
 */
#include "save/preferences.hpp"

#include <cmath>
#include <string>

#include "save/json.hpp"

namespace vantor::prefs {

namespace {

constexpr const char* kRestCues = "restCues";
constexpr const char* kReminders = "reminders";
constexpr const char* kRemindersOnSince = "remindersOnSince";

// What the file at `file` holds as a JSON object: `object` is null when there is no usable file
// (missing, set aside, or not readable now: `readable` false then).
struct Loaded {
    json::Json object;
    std::filesystem::path target;
    bool readable = true;
};

Loaded load(const std::filesystem::path& file, const LogFn& log, const files::Ops& ops) {
    Loaded out;
    // Stands until a file is actually read; from then on a write goes to the path that find
    // reported.
    out.target = file;
    const files::Found found = files::find(file, kMaxFileBytes, ops);
    std::string why;
    switch (found.state) {
        case files::Found::State::Missing:
            // `readable` stays true here, so a write may create the file.
            return out;
        case files::Found::State::Transient:
            log("the preferences file could not be read (" + found.why + "): the defaults apply");
            out.readable = false;
            return out;
        case files::Found::State::Unusable:
            why = found.why;
            break;
        case files::Found::State::Read: {
            out.target = found.target;
            json::Json parsed = json::parse(found.text);
            if (parsed.is_object()) {
                out.object = std::move(parsed);
                return out;
            }
            // Text such as [1, 2] parses but has no members to look up, so it is refused like
            // broken JSON, with its own reason in the log.
            why = parsed.is_discarded() ? "not JSON" : "not a JSON object";
            break;
        }
    }
    // No file of ours: put aside where the person can find it, and start afresh.
    const files::SetAside aside = files::setAside(file, ops);
    if (aside.moved) {
        log("the preferences file could not be used (" + why + "): moved aside from " +
            file.string() + " to " + aside.to.string() + "; the defaults apply");
    } else {
        log("the preferences file could not be used (" + why +
            ") nor moved aside: " + aside.status.message() + "; the defaults apply");
        // The unusable file is still in its place, and a write would destroy it. After a
        // successful move `readable` stays true, and a write starts from an empty object.
        out.readable = false;
    }
    return out;
}

}  // namespace

Preferences read(const std::filesystem::path& dataDir, const LogFn& log, const files::Ops& ops) {
    Preferences out;
    const Loaded loaded = load(dataDir / std::string(kFileName), log, ops);
    if (!loaded.object.is_object()) return out;
    const auto rest = loaded.object.find(kRestCues);
    // The type is tested before the value is taken: "restCues": 1 is passed over and the default
    // true stays.
    if (rest != loaded.object.end() && rest->is_boolean()) out.restCues = rest->get<bool>();
    const auto reminders = loaded.object.find(kReminders);
    if (reminders != loaded.object.end() && reminders->is_boolean())
        out.reminders = reminders->get<bool>();
    const auto since = loaded.object.find(kRemindersOnSince);
    if (since != loaded.object.end() && since->is_number()) {
        const double value = since->get<double>();
        if (std::isfinite(value)) out.remindersOnSince = value;
    }
    return out;
}

files::Status write(const std::filesystem::path& dataDir, const Preferences& preferences,
                    const LogFn& log, const files::Ops& ops) {
    Loaded loaded = load(dataDir / std::string(kFileName), log, ops);
    if (!loaded.readable) {
        // Returned before anything is written, so the file stays as it is.
        return files::Status::failure("the preferences file cannot be replaced now", 0);
    }
    json::Json object = loaded.object.is_object() ? std::move(loaded.object) : json::Json::object();
    object[kRestCues] = preferences.restCues;
    object[kReminders] = preferences.reminders;
    if (preferences.remindersOnSince != 0) {
        object[kRemindersOnSince] = preferences.remindersOnSince;
    } else {
        // Zero is stored as an absent member, which reads back as 0. Without the erase, an older
        // value such as 46100.5 would survive from the loaded object.
        object.erase(kRemindersOnSince);
    }
    // Members in byte order of their names, as this file has always been written.
    const files::Replaced replaced =
        files::replaceFile(loaded.target, json::sortedKeys(object).dump() + "\n", ops);
    if (!replaced.status) log("the preferences could not be saved: " + replaced.status.message());
    return replaced.status;
}

}  // namespace vantor::prefs
