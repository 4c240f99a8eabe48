/*
 * Replaces the save file of a data folder with another text, after keeping the one it replaces,
 * and copies the save file out to a file elsewhere. A restore checks the offered text, works out
 * the text to install and what it will hold, then hands that text to installSave, the one place
 * here that writes the save file. Kept copies take the same last step through restoreKeptCopy.
 * installSave takes no lock itself: restoreSaveFile holds the folder's lock around it, and a
 * caller of restoreKeptCopy must hold the folder already.
 */
#include "shell/backup.hpp"

#include <cerrno>
#include <cstring>

#include "app/local_clock.hpp"
#include "app/screen.hpp"
#include "save/history_state.hpp"
#include "save/merge.hpp"
#include "save/save_file.hpp"
#include "shell/csv_export.hpp"

namespace vantor {

// Replace hands back the backup's own characters, with no parse and serialize between, so the file
// installed is the one that was checked. Merge parses only `current`; the backup comes already
// parsed in `backup.document`.
std::string restoredText(std::string_view current, std::string_view backupText,
                         const save::CheckedSave& backup, RestoreMode mode) {
    if (mode == RestoreMode::Replace) return std::string(backupText);
    return save::merge(IniDocument::parse(current), backup.document).serialize();
}

// In Replace mode the figures are those the check already read. In Merge mode they can't be added
// up from the two files, so the merge is made for real and the day and total are read from its
// result.
RestoreOutcome restoreOutcome(std::string_view current, std::string_view backupText,
                              const save::CheckedSave& backup, RestoreMode mode) {
    if (mode == RestoreMode::Replace) return {backup.days, backup.total};
    const IniDocument merged =
        IniDocument::parse(restoredText(current, backupText, backup, RestoreMode::Merge));
    // Both pointers may be null: a merged file without the key counts as 0. With a day of 12 and
    // no total, the outcome is {12, 0}.
    const double* day = merged.findReal(save::kSave1, save::kDay);
    const double* total = merged.findReal(save::kSave1, save::kTotal);
    return {day ? *day : 0, total ? *total : 0};
}

// The kind decides more than the copy's name: installSave begins a new generation for
// BeforeRestore alone, so a merge passed as BeforeRestore would start the history over.
save::KeptKind keptKindOf(RestoreMode mode) {
    return mode == RestoreMode::Merge ? save::KeptKind::BeforeMerge : save::KeptKind::BeforeRestore;
}

// The steps run from least to most final: look, keep a copy, replace, then begin a generation.
// Each failure returns before the next step, so the old save file is replaced only once its copy
// exists.
files::Status installSave(const std::filesystem::path& folder, std::string_view text,
                          save::KeptKind kind, std::filesystem::path& keptAs,
                          const files::Ops& ops) {
    keptAs.clear();
    const std::filesystem::path path = folder / std::string(save::kFileName);
    files::Found current = files::find(path, kMaxSaveBytes, ops);
    // A file that can't be read just now may still hold the history, so it is neither moved aside
    // nor overwritten.
    if (current.state == files::Found::State::Transient)
        return files::Status::failure("cannot read the save file", current.error);
    if (current.state == files::Found::State::Unusable) {
        // No file of ours: moved aside as at a launch, never deleted.
        const files::SetAside aside = files::setAside(path, ops);
        if (!aside.moved) return aside.status;
        // With the unusable file out of the way, the rest must run as if there had been no save
        // file: no copy is kept, and the target falls back to `path`.
        current = {};
    }
    if (current.state == files::Found::State::Read) {
        const save::Kept kept = save::keepCopy(folder, kind, current.text, ops);
        // An empty path means no copy was made; going on would lose the only text of the current
        // history.
        if (kept.path.empty()) return kept.status;
        keptAs = kept.path;
    }
    // The write goes to the file a symbolic link leads to, so the link itself stays in place.
    const std::filesystem::path target = current.target.empty() ? path : current.target;
    const files::Replaced replaced = files::replaceFile(target, text, ops);
    if (!replaced.inPlace) return replaced.status;
    // A restore that replaces starts the history over: the sync takes it to every device
    // rather than merging the history it replaced back in. A merge keeps the generation.
    if (kind == save::KeptKind::BeforeRestore)
        save::beginGeneration(folder, localNow(),
                              current.state == files::Found::State::Read ? current.text : "");
    return {};
}

// Reads and checks only. The text is returned with the figures, so that what gets installed is
// exactly what was checked, not a second reading of the file.
KeptCopyOffer offerKeptCopy(const std::filesystem::path& folder, std::string_view name) {
    KeptCopyOffer offer;
    const files::FileRead read = save::readKeptCopy(folder, name);
    if (read.outcome == files::ReadOutcome::Missing) {
        offer.refusal = "it is no longer there";
        return offer;
    }
    if (read.outcome != files::ReadOutcome::Read) {
        offer.refusal = "it cannot be read: " + readFailure(read);
        return offer;
    }
    const save::CheckedSave checked = save::checkSaveFile(read.text);
    if (!checked.passed()) {
        offer.refusal = checked.refusal;
        return offer;
    }
    offer.outcome = {checked.days, checked.total};
    offer.text = read.text;
    return offer;
}

// Makes the offer afresh instead of taking an earlier one, so a copy deleted or changed since it
// was shown is judged by its present content.
KeptCopyRestored restoreKeptCopy(const std::filesystem::path& folder, std::string_view name,
                                 const files::Ops& ops) {
    KeptCopyRestored restored;
    const KeptCopyOffer offer = offerKeptCopy(folder, name);
    if (!offer.passed()) {
        restored.refusal = offer.refusal;
        return restored;
    }
    // BeforeRestore is fixed here because a kept copy always replaces the history and is never
    // merged.
    const files::Status installed =
        installSave(folder, offer.text, save::KeptKind::BeforeRestore, restored.keptAs, ops);
    if (!installed) {
        restored.refusal = "the save file could not be written: " + installed.message();
        return restored;
    }
    restored.outcome = offer.outcome;
    return restored;
}

int backupSaveFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                   std::ostream& out, std::ostream& err) {
    (void)out;
    const std::filesystem::path savePath = folder / std::string(save::kFileName);
    // Tested before anything is read, so that a backup can't land on the save file or another file
    // of the app.
    if (isInDataFolder(folder, file)) {
        err << "vantor: will not write the backup into the data folder " << folder.string() << ": "
            << file.string() << '\n';
        return 1;
    }
    // The text is copied as it stands, without checkSaveFile; the check is made when the file is
    // brought back.
    const files::FileRead read = files::readWhole(savePath, kMaxSaveBytes);
    if (read.outcome == files::ReadOutcome::Missing) {
        err << "vantor: there is no save file in " << folder.string() << " to back up\n";
        return 1;
    }
    if (read.outcome != files::ReadOutcome::Read) {
        err << "vantor: cannot read " << savePath.string() << ": " << readFailure(read) << '\n';
        return 1;
    }
    return writeOutsideCopy(file, read.text, err);
}

// The backup is read and checked before the lock is taken, so a wrong FILE is reported even while
// the app is running, and the data folder is not touched for it.
int restoreSaveFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                    RestoreMode mode, std::ostream& out, std::ostream& err) {
    const files::FileRead read = files::readWhole(file, kMaxSaveBytes);
    if (read.outcome != files::ReadOutcome::Read) {
        err << "vantor: cannot read " << file.string() << ": " << readFailure(read) << '\n';
        return 1;
    }
    const save::CheckedSave backup = save::checkSaveFile(read.text);
    if (!backup.passed()) {
        err << "vantor: " << file.string()
            << " is not a backup of Vantor Chest Workout: " << backup.refusal << '\n';
        return 1;
    }
    // `lock` lives until the function returns, so the text merged from and the text installSave
    // later keeps aside are read under the same hold.
    const files::FolderLock lock = files::FolderLock::take(folder);
    if (lock.outcome() == files::FolderLock::Outcome::Busy) {
        err << "vantor: " << lock.busyLine() << "; quit it first\n";
        return 1;
    }
    // Busy was handled above; this is a lock that failed for another reason, such as a folder that
    // can't be used.
    if (!lock.held()) {
        err << "vantor: " << lock.error().message() << '\n';
        return 1;
    }
    const std::filesystem::path savePath = folder / std::string(save::kFileName);
    const files::Found current = files::find(savePath, kMaxSaveBytes);
    if (current.state == files::Found::State::Transient) {
        err << "vantor: cannot read " << savePath.string() << ": " << std::strerror(current.error)
            << '\n';
        return 1;
    }
    // A missing or unusable save file counts as empty text, so a merge then has only the backup to
    // draw on. installSave looks again and moves an unusable file aside.
    const std::string currentText =
        current.state == files::Found::State::Read ? current.text : std::string();
    const std::string text = restoredText(currentText, read.text, backup, mode);
    // Worked out from the same texts as `text`, so the line printed at the end describes what was
    // installed.
    const RestoreOutcome outcome = restoreOutcome(currentText, read.text, backup, mode);
    std::filesystem::path keptAs;
    if (const files::Status installed = installSave(folder, text, keptKindOf(mode), keptAs);
        !installed) {
        err << "vantor: cannot write " << savePath.string() << ": " << installed.message() << '\n';
        return 1;
    }
    out << "vantor: " << (mode == RestoreMode::Replace ? "restored " : "merged ") << file.string()
        << ": " << countText(outcome.days, "training day", "training days") << ", "
        << countText(outcome.total, "push-up", "push-ups") << " in all";
    if (!keptAs.empty()) out << "; the save file before it is kept as " << keptAs.string();
    out << '\n';
    return 0;
}

}  // namespace vantor
