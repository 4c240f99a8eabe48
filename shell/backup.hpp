// Backups of the save file, and restoring one: replacing the save file with it, or merging it in
// (save/merge.hpp). The desktop's `vantor --backup/--restore/--merge FILE` and the browser's
// data dialog both go through here, so a restore is made the same way in both builds. A file
// offered as a backup is checked first with save::checkSaveFile (save/save_check.hpp), the
// check the sync makes of the server's file; its refusal follows "This file is not a backup of
// Vantor Chest Workout: ".
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "save/kept_copies.hpp"
#include "save/save_check.hpp"

namespace vantor {

enum class RestoreMode { Replace, Merge };

// The save file a restore leaves: the backup as it was stored (Replace), or the current save
// file and the backup merged (Merge). `current` is the current save file's text ("" for none).
std::string restoredText(std::string_view current, std::string_view backupText,
                         const save::CheckedSave& backup, RestoreMode mode);

// What a restore in `mode` would leave: its days and total, for the person to see before
// anything is written.
struct RestoreOutcome {
    double days = 0;
    double total = 0;
};
RestoreOutcome restoreOutcome(std::string_view current, std::string_view backupText,
                              const save::CheckedSave& backup, RestoreMode mode);

// Installs `text` as the save file of `folder` (through a symbolic link there to its file): the
// current save file, when there is one, first kept aside as a copy of `kind`
// (save/kept_copies.hpp: "savedata.ini.before-restore-YYYYMMDDTHHMMSS", "-2", "-3", ... when
// taken), where it stays. `keptAs` names that copy (empty when there was no save file). Nothing
// is replaced when the copy cannot be made. The caller holds the folder (its lock, or the only
// running copy).
files::Status installSave(const std::filesystem::path& folder, std::string_view text,
                          save::KeptKind kind, std::filesystem::path& keptAs,
                          const files::Ops& ops = {});

// The kind of copy a restore in `mode` keeps: before-restore for Replace, before-merge for Merge.
save::KeptKind keptKindOf(RestoreMode mode);

// A kept copy (save/kept_copies.hpp) offered for a restore: what restoring it gives (it replaces
// the history), or why it cannot be restored (`refusal`, a clause as save::CheckedSave gives).
struct KeptCopyOffer {
    std::string refusal;
    RestoreOutcome outcome;
    std::string text;  // the copy's text
    bool passed() const { return refusal.empty(); }
};
KeptCopyOffer offerKeptCopy(const std::filesystem::path& folder, std::string_view name);

// Restores the kept copy `name` over the save file (installSave, the save file it replaces kept
// as a before-restore copy). The copy restored stays where it is. `refusal` is set, and nothing
// changes, when the copy is no save file or the save file cannot be written.
struct KeptCopyRestored {
    std::string refusal;
    RestoreOutcome outcome;
    std::filesystem::path keptAs;
    bool ok() const { return refusal.empty(); }
};
KeptCopyRestored restoreKeptCopy(const std::filesystem::path& folder, std::string_view name,
                                 const files::Ops& ops = {});

// `vantor --backup FILE`: writes the save file of `folder`, as stored, to FILE crash-safely.
// Exit status 0; or 1 with one line on `err` when there is no save file, it cannot be read, FILE
// is in the data folder, or FILE cannot be written.
int backupSaveFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                   std::ostream& out, std::ostream& err);

// `vantor --restore FILE` and `vantor --merge FILE`: checks FILE, keeps the current save file
// aside and installs the result (installSave), holding the folder's lock meanwhile. Exit status
// 0 with one line on `out` saying what the save file now holds; or 1 with one line on `err`,
// nothing changed, when the app runs on that folder, FILE cannot be read or is no backup, or the
// save file cannot be written.
int restoreSaveFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                    RestoreMode mode, std::ostream& out, std::ostream& err);

}  // namespace vantor
