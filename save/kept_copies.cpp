/*
 * Keeps whole copies of the save file in the data folder and finds them again by file name alone,
 * with no index beside them. keepCopy and moveAsCopy build a name from the kind and a stamp and
 * let the files layer find a free one; parseKeptName reads such a name back. Listing, reading and
 * deleting all go through that parser, so what the writers put into a name and what it accepts
 * must change together. No state is held between calls: each listing walks the folder and reads
 * the copies anew.
 */
#include "save/kept_copies.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "program/datetime.hpp"
#include "save/save_check.hpp"
#include "save/save_file.hpp"

namespace vantor::save {

namespace {

// A copy is read whole for its count of days; a save file is never larger.
constexpr std::size_t kMaxCopyBytes = std::size_t{64} << 20;

// The kinds parseKeptName tries. A kind left out here could still be written, but its copies would
// not be listed, read or deleted.
constexpr std::array<KeptKind, 4> kKinds{KeptKind::BeforeReset, KeptKind::BeforeRestore,
                                         KeptKind::BeforeMerge, KeptKind::BeforeSync};

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name before any serial; files::freeName or files::moveToFreeName turns it into one not yet
// taken. The clock of `ops` is asked only when `stamp` is empty. A given stamp goes in unchecked,
// so it must have the 15-character form or parseKeptName will not know the file again.
std::string baseName(const std::filesystem::path& folder, KeptKind kind, const files::Ops& ops,
                     std::string_view stamp) {
    const files::System sys(ops);
    return (folder / std::string(kFileName)).string() + "." + std::string(keptKindName(kind)) +
           "-" +
           (stamp.empty() ? files::localStamp(sys.nowNs() / 1'000'000'000) : std::string(stamp));
}

std::string plural(double n, std::string_view one, std::string_view many) {
    char digits[32];
    const int len = std::snprintf(digits, sizeof digits, "%.0f", n);
    return std::string(digits, static_cast<std::size_t>(std::max(len, 0))) + " " +
           std::string(n == 1 ? one : many);
}

// Steps of 1024, one decimal: 4200 bytes give 4200 / 1024 = "4.1 KiB", and 3145728 bytes pass
// through 3072 KiB to "3.0 MiB". MiB is the largest unit.
std::string sizeText(std::uintmax_t bytes) {
    if (bytes < 1024) return plural(static_cast<double>(bytes), "byte", "bytes");
    const char* unit = "KiB";
    double value = static_cast<double>(bytes) / 1024;
    if (value >= 1024) {
        value /= 1024;
        unit = "MiB";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

// "5/3/2026 at 07:30" from "20260305T073000".
std::string whenText(std::string_view stamp) {
    // The offsets are not checked against the length, so the stamp must be a full one, as
    // parseKeptName lets through. Day and month go through a number to lose their leading zero
    // ("05" becomes 5); hour and minute are copied as text to keep theirs.
    const auto number = [&](std::size_t at, std::size_t len) {
        int n = 0;
        std::from_chars(stamp.data() + at, stamp.data() + at + len, n);
        return n;
    };
    return std::to_string(number(6, 2)) + "/" + std::to_string(number(4, 2)) + "/" +
           std::to_string(number(0, 4)) + " at " + std::string(stamp.substr(9, 2)) + ":" +
           std::string(stamp.substr(11, 2));
}

std::string_view kindWords(KeptKind kind) {
    switch (kind) {
        case KeptKind::BeforeReset:
            return "before a reset";
        case KeptKind::BeforeRestore:
            return "before a restore";
        case KeptKind::BeforeMerge:
            return "before a merge";
        case KeptKind::BeforeSync:
            return "before a sync";
    }
    return "";
}

}  // namespace

// These words are part of names on disk: changing one would leave the copies already kept under it
// unrecognised.
std::string_view keptKindName(KeptKind kind) {
    switch (kind) {
        case KeptKind::BeforeReset:
            return "before-reset";
        case KeptKind::BeforeRestore:
            return "before-restore";
        case KeptKind::BeforeMerge:
            return "before-merge";
        case KeptKind::BeforeSync:
            return "before-sync";
    }
    return "";
}

// Accepts a name only when every character of it is accounted for:
// "savedata.ini.before-merge-20260305T073000-2" gives BeforeMerge, stamp "20260305T073000" and
// serial 2. No path separator can pass, which readKeptCopy and deleteKeptCopy rely on when they
// join the name to the folder.
std::optional<KeptCopy> parseKeptName(std::string_view name) {
    std::string_view rest = name;
    if (!rest.starts_with(kFileName) || rest.size() <= kFileName.size() ||
        rest[kFileName.size()] != '.')
        return std::nullopt;
    rest.remove_prefix(kFileName.size() + 1);
    for (const KeptKind kind : kKinds) {
        const std::string_view kindName = keptKindName(kind);
        if (!rest.starts_with(kindName) || rest.size() <= kindName.size() ||
            rest[kindName.size()] != '-')
            continue;
        std::string_view stamp = rest.substr(kindName.size() + 1);
        int serial = 1;
        if (stamp.size() > 15) {
            const std::string_view tail = stamp.substr(15);
            // "-2" to "-999", as files::freeName gives them.
            if (tail.size() < 2 || tail.size() > 4 || tail[0] != '-' ||
                !allDigits(tail.substr(1)) || tail[1] == '0')
                return std::nullopt;
            std::from_chars(tail.data() + 1, tail.data() + tail.size(), serial);
            // "-1" is refused, as the first copy of a second has no suffix; with leading zeros
            // refused above, each serial has one spelling.
            if (serial < 2) return std::nullopt;
            stamp = stamp.substr(0, 15);
        }
        // The length is tested first because the index and substr(9) need a stamp that long.
        if (stamp.size() != 15 || stamp[8] != 'T' || !allDigits(stamp.substr(0, 8)) ||
            !allDigits(stamp.substr(9)))
            return std::nullopt;
        KeptCopy copy;
        copy.name = std::string(name);
        copy.kind = kind;
        copy.stamp = std::string(stamp);
        copy.serial = serial;
        return copy;
    }
    return std::nullopt;
}

std::vector<KeptCopy> listKeptCopies(const std::filesystem::path& folder) {
    std::vector<KeptCopy> copies;
    std::error_code ec;
    // With the error_code forms a folder that is missing or cannot be read ends the walk instead
    // of throwing, and the list holds what was found until then.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::optional<KeptCopy> copy = parseKeptName(it->path().filename().string());
        if (!copy) continue;
        const files::FileRead read = files::readWhole(it->path(), kMaxCopyBytes);
        if (read.outcome == files::ReadOutcome::Missing ||
            read.outcome == files::ReadOutcome::NotRegular)
            continue;
        // A copy that is too large still shows its size, though its text is not checked. One whose
        // read failed stays in the list with 0 bytes and as no save file, so it can still be
        // deleted.
        if (read.outcome == files::ReadOutcome::Read ||
            read.outcome == files::ReadOutcome::TooLarge) {
            copy->bytes = static_cast<std::uintmax_t>(read.info.st_size);
        }
        if (read.outcome == files::ReadOutcome::Read) {
            const CheckedSave checked = checkSaveFile(read.text);
            copy->saveFile = checked.passed();
            copy->days = checked.days;
            copy->total = checked.total;
        }
        copies.push_back(std::move(*copy));
    }
    // Stamps have a fixed width with the year first, so comparing them as text orders them by
    // time. Serials compare as numbers, which puts "-10" before "-9"; the name settles copies of
    // different kinds with the same stamp and serial.
    std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) {
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        if (a.serial != b.serial) return a.serial > b.serial;
        return a.name < b.name;
    });
    return copies;
}

std::string keptStampAt(double dateTime) {
    const program::CivilDateTime t = program::toCivil(dateTime);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return stamp;
}

Kept keepCopy(const std::filesystem::path& folder, KeptKind kind, std::string_view text,
              const files::Ops& ops, std::string_view stamp) {
    Kept kept;
    std::filesystem::path name = files::freeName(baseName(folder, kind, ops, stamp));
    if (name.empty()) {
        kept.status = files::Status::failure("cannot name the kept copy", EEXIST);
        return kept;
    }
    const files::Replaced written = files::replaceFile(name, text, ops);
    kept.status = written.status;
    // The path follows inPlace, not the status, so it can be set beside a failure; Kept converts
    // to true only when both are good.
    if (written.inPlace) kept.path = std::move(name);
    return kept;
}

Kept moveAsCopy(const std::filesystem::path& folder, const std::filesystem::path& file,
                KeptKind kind, const files::Ops& ops, std::string_view stamp) {
    Kept kept;
    const files::SetAside moved =
        files::moveToFreeName(file, baseName(folder, kind, ops, stamp), ops);
    kept.status = moved.status;
    if (moved.moved) kept.path = moved.to;
    return kept;
}

files::FileRead readKeptCopy(const std::filesystem::path& folder, std::string_view name) {
    if (!parseKeptName(name)) return {};
    return files::readWhole(folder / std::string(name), kMaxCopyBytes);
}

files::Status deleteKeptCopy(const std::filesystem::path& folder, std::string_view name) {
    if (!parseKeptName(name)) return files::Status::failure("no kept copy of that name", ENOENT);
    const files::Removed removed = files::removeFile(folder / std::string(name));
    // removeFile counts a missing file as success, but here one particular copy was asked for, so
    // its absence is reported.
    if (!removed.removed && removed.status.ok)
        return files::Status::failure("no kept copy of that name", ENOENT);
    return removed.status;
}

files::Status deleteAllKeptCopies(const std::filesystem::path& folder) {
    files::Status first;
    for (const KeptCopy& copy : listKeptCopies(folder)) {
        const files::Status removed = deleteKeptCopy(folder, copy.name);
        // Only the first failure is remembered and the loop goes on, so one stubborn copy does not
        // keep the rest. A copy that vanishes after the listing counts as a failure too.
        if (!removed && first) first = removed;
    }
    return first;
}

// Seconds and serial are not shown, so two copies can read alike; tell them apart by `name`.
std::string keptCopyLine(const KeptCopy& copy) {
    std::string line =
        "Kept " + std::string(kindWords(copy.kind)) + " on " + whenText(copy.stamp) + ": ";
    line += copy.saveFile ? plural(copy.days, "training day", "training days")
                          : std::string("not a save file of this app");
    return line + ", " + sizeText(copy.bytes);
}

}  // namespace vantor::save
