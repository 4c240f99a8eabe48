// The copies of the save file kept aside beside it: before a reset deletes it, before a restore
// or a merge replaces it, and before a sync installs a newer history over it. Each is a file
// "savedata.ini.before-KIND-YYYYMMDDTHHMMSS" in the data folder (local time of the moment it
// was kept; "-2", "-3", ... when two are kept within one second), private like the save file.
//
// The copies are the person's: the app never deletes one by itself. They are listed with their
// kind, time, training days and size, restored one at a time (shell/backup.hpp), and deleted
// one or all for good by the person's choice. A copy is written or moved into a free name only,
// so no copy is ever written over another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"

namespace vantor::save {

enum class KeptKind { BeforeReset, BeforeRestore, BeforeMerge, BeforeSync };

// "before-reset", "before-restore", "before-merge", "before-sync": the kind in the file's name.
std::string_view keptKindName(KeptKind kind);

// A kept copy as the list shows it.
struct KeptCopy {
    std::string name;  // the file's name in the data folder
    KeptKind kind = KeptKind::BeforeRestore;
    std::string stamp;  // "YYYYMMDDTHHMMSS", local time
    int serial = 1;     // 1, or the n of a "-n" name
    std::uintmax_t bytes = 0;
    bool saveFile = false;  // it reads as a save file of this app (save/save_check.hpp)
    double days = 0;        // its training days and push-ups, when it is one
    double total = 0;
};

// The copy a name stands for, without its size or content; nothing for any other name. Names
// kept by earlier versions ("savedata.ini.before-restore-YYYYMMDDTHHMMSS", by replace and merge
// alike) read as copies of their kind.
std::optional<KeptCopy> parseKeptName(std::string_view name);

// Every kept copy in `folder`, newest first (by time, then by serial), each read and checked.
// Entries that are no regular file, nor a link to one, are not listed.
std::vector<KeptCopy> listKeptCopies(const std::filesystem::path& folder);

// Where a copy went.
struct Kept {
    files::Status status;
    std::filesystem::path path;  // empty unless it was kept
    explicit operator bool() const { return !path.empty() && status.ok; }
};

// The stamp of a copy kept at the app's local date-time `dateTime` (program/datetime.hpp): what
// a screen, which reads the app's clock, names its copy by, so that a scripted run names it the
// same every time.
std::string keptStampAt(double dateTime);

// Writes `text` crash-safely as a new copy of `kind` in `folder`, into a free name stamped
// `stamp` ("YYYYMMDDTHHMMSS"; when empty, the local time of the clock of `ops`). `path` is empty
// when it could not be written (`status` says why).
Kept keepCopy(const std::filesystem::path& folder, KeptKind kind, std::string_view text,
              const files::Ops& ops = {}, std::string_view stamp = {});

// Moves the regular file at `file` (in `folder`) aside as a copy of `kind`, stamped as by
// keepCopy(): a rename, which needs no room on the disk. `path` is empty when it was not moved.
Kept moveAsCopy(const std::filesystem::path& folder, const std::filesystem::path& file,
                KeptKind kind, const files::Ops& ops = {}, std::string_view stamp = {});

// The text of the copy named `name`, for a restore. Any name that is no kept copy's is refused
// (ReadOutcome::Missing), so a name from outside cannot reach another file.
files::FileRead readKeptCopy(const std::filesystem::path& folder, std::string_view name);

// Deletes the copy named `name` for good; a name that is no kept copy's is refused.
files::Status deleteKeptCopy(const std::filesystem::path& folder, std::string_view name);

// Deletes every kept copy for good; the first failure, when any, after trying them all.
files::Status deleteAllKeptCopies(const std::filesystem::path& folder);

// What the person reads of a copy, the same in both builds: "Kept before a reset on 5/3/2026 at
// 07:30: 12 training days, 4.1 KiB" ("... not a save file of this app, 3 bytes" for one that
// does not read as one).
std::string keptCopyLine(const KeptCopy& copy);

}  // namespace vantor::save
