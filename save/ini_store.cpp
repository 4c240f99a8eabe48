#include "save/ini_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "files/files.hpp"

namespace vantor {

namespace {

// A file larger than this is no save file of ours: it is set aside like any unusable file.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// Many kernels stamp file times from a clock that advances once per tick (1 to 10 ms), and
// inodes are reused at once, so two changes within one tick may leave the identity alike.
// Where the file system keeps whole seconds only (stamps without a fraction, as the browser
// build's stat() gives), two changes within one second may. A copy read from the file is
// trusted by identity alone once its change time lies this far behind a moment at which its
// bytes were seen to match.
constexpr std::int64_t kTickNs = 50'000'000;
constexpr std::int64_t kSecondNs = 1'000'000'000;

// A file's time as stat() gives it, kept as seconds and nanoseconds: a count of nanoseconds
// would overflow for a time after the year 2262 (a file's times are whatever the person or a
// sync tool set). Where time_t has 32 bits (the wasm build, whose file times are the browser's
// clock, never before 1970) its seconds are read unsigned, which holds them until 2106.
IniStore::FileTime fileTime(const timespec& t) {
    if constexpr (sizeof(t.tv_sec) < 8) {
        return {static_cast<std::int64_t>(static_cast<std::uint32_t>(t.tv_sec)),
                static_cast<std::int64_t>(t.tv_nsec)};
    }
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::int64_t>(t.tv_nsec)};
}

}  // namespace

IniStore::FileOps IniStore::posixFileOps() {
    return {};
}

IniStore::IniStore(std::filesystem::path folder, ErrorSink onError)
    : folder_(std::move(folder)), onError_(std::move(onError)) {}

// [SECTION] Reports

void IniStore::report(std::string_view what, int error) const {
    reportFor(fileName_, what, error);
}

void IniStore::reportFor(std::string_view fileName, std::string_view what, int error) const {
    if (!onError_) return;
    std::string line = fileName.empty() ? std::string("save store") : std::string(fileName);
    line += ": ";
    line += what;
    if (error != 0) {
        line += ": ";
        line += std::generic_category().message(error);
    }
    onError_(line);
}

void IniStore::reportOnce(const std::string& what) {
    if (what == lastTrouble_) return;
    lastTrouble_ = what;
    report(what);
}

void IniStore::changeSaving(Saving saving) {
    if (saving == saving_) return;
    saving_ = saving;
    if (onSaving_) onSaving_(saving);
}

// [SECTION] Opening and reading the file

bool IniStore::isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void IniStore::selectFile(std::string_view fileName) {
    if (fileName == fileName_) return;
    if (pendingText_ && !retry()) {
        report("writes that could not be saved were dropped: another file was opened");
        pendingText_.reset();
    }
    fileName_.assign(fileName);
    path_ = (folder_ / fileName_).string();
    cached_ = false;
    unknown_ = false;
    blocked_ = false;
    lastTrouble_.clear();
    doc_.clear();
    ++documentChanges_;
}

IniStore::FileIdentity IniStore::identityOf(const struct stat& st) {
    return {true,
            static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            fileTime(st.st_mtim),
            fileTime(st.st_ctim)};
}

bool IniStore::wholeSecondStamps() const {
    return identity_.mtime.nanoseconds == 0 && identity_.ctime.nanoseconds == 0;
}

bool IniStore::settledAt(std::int64_t nowNs) const {
    if (!identity_.exists) return true;
    const std::int64_t resolution = wholeSecondStamps() ? kSecondNs + kTickNs : kTickNs;
    // now - ctime > resolution, compared without multiplying: resolution is under two seconds,
    // so only a change time within three seconds of now needs its nanoseconds.
    std::int64_t nowSeconds = nowNs / kSecondNs;
    std::int64_t nowFraction = nowNs % kSecondNs;
    if (nowFraction < 0) {
        nowFraction += kSecondNs;
        --nowSeconds;
    }
    const FileTime& changed = identity_.ctime;
    if (changed.seconds < nowSeconds - 3) return true;
    if (changed.seconds > nowSeconds) return false;
    const std::int64_t behindNs =
        (nowSeconds - changed.seconds) * kSecondNs + (nowFraction - changed.nanoseconds);
    return behindNs > resolution;
}

void IniStore::open(std::string_view fileName) {
    if (inAccess_ && dirty_) {  // an access left without close: drop its writes
        ++documentChanges_;
        if (pendingText_) {
            doc_ = IniDocument::parse(*pendingText_);
        } else {
            cached_ = false;
        }
    }
    inAccess_ = false;
    dirty_ = false;
    if (!isPlainFileName(fileName)) {
        report("refused to open a file name that is not a plain name");
        return;
    }
    selectFile(fileName);
    inAccess_ = true;
    // Until a failed save lands, its document is the current one.
    if (!pendingText_) refresh();
}

void IniStore::refresh() {
    const files::System sys(ops_);
    if (cached_) {
        struct stat st {};
        if (sys.stat(path_.c_str(), &st) == 0) {
            if (identityOf(st) == identity_) {
                if (settled_) return;
                // Too recent to rule out a change within the same time stamp: compare the bytes.
                const std::int64_t now = sys.nowNs();
                files::Found found = files::find(path_, kMaxFileBytes, ops_);
                if (found.state == files::Found::State::Read && !found.unsteady &&
                    identityOf(found.info) == identity_ && found.text == text_) {
                    settled_ = settledAt(now);
                    if (settled_) std::string().swap(text_);
                    return;
                }
            }
        } else if (errno == ENOENT && !identity_.exists) {
            struct stat link {};
            if (::lstat(path_.c_str(), &link) != 0) return;  // still no file, nor a link to none
        }
    }
    readFile();
}

void IniStore::readFile() {
    const std::int64_t now = files::System(ops_).nowNs();
    files::Found found = files::find(path_, kMaxFileBytes, ops_);
    std::string().swap(text_);
    doc_.clear();
    cached_ = false;
    ++documentChanges_;
    switch (found.state) {
        case files::Found::State::Missing:
            adoptMissing();
            return;
        case files::Found::State::Transient:
            unknown_ = true;
            unknownWhy_ = found.why;
            reportOnce("could not be read (" + found.why + "); defaults stand in until it can be");
            return;
        case files::Found::State::Unusable:
            if (setAsideUnusable(found.why)) adoptMissing();
            return;
        case files::Found::State::Read:
            break;
    }
    doc_ = IniDocument::parse(std::move(found.text));
    unknown_ = false;
    if (found.unsteady) return;  // served for this access only
    if (doc_.tooLarge()) {
        doc_.clear();
        if (setAsideUnusable("more than " + std::to_string(IniDocument::kMaxParsedEntries) +
                             " sections and keys")) {
            adoptMissing();
        }
        return;
    }
    blocked_ = false;
    lastTrouble_.clear();
    identity_ = identityOf(found.info);
    cached_ = true;
    settled_ = settledAt(now);
    if (!settled_) text_ = doc_.sourceText();
}

void IniStore::adoptMissing() {
    doc_.clear();
    ++documentChanges_;
    identity_ = FileIdentity{};
    cached_ = true;
    settled_ = true;
    unknown_ = false;
    blocked_ = false;
    lastTrouble_.clear();
    std::string().swap(text_);
}

bool IniStore::setAsideUnusable(std::string_view why) {
    const files::SetAside aside = files::setAside(path_, ops_);
    if (aside.moved) {
        std::string line = "could not be used (" + std::string(why) + "): moved aside from " +
                           path_ + " to " + aside.to.string();
        if (!aside.status) line += ", but " + aside.status.message();
        report(line);
        blocked_ = false;
        return true;
    }
    blocked_ = true;
    blockedWhy_ = why;
    reportOnce("could not be used (" + std::string(why) +
               ") and cannot be moved aside, so nothing replaces it: " + aside.status.message());
    return false;
}

double IniStore::readReal(std::string_view section, std::string_view key, double fallback) {
    if (!inAccess_) return fallback;
    const double* value = doc_.findReal(section, key);
    return value != nullptr && std::isfinite(*value) ? *value : fallback;
}

std::string IniStore::readString(std::string_view section, std::string_view key,
                                 std::string_view fallback) {
    const std::string* value = inAccess_ ? doc_.findString(section, key) : nullptr;
    return value != nullptr ? *value : std::string(fallback);
}

// [SECTION] Writing and saving

void IniStore::writeReal(std::string_view section, std::string_view key, double value) {
    if (!inAccess_) {
        report("write outside an open access ignored");
    } else if (!doc_.setReal(section, key, value)) {
        report("write with a name that cannot be stored ignored");
    } else {
        dirty_ = true;
        ++documentChanges_;
    }
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (!inAccess_) {
        report("write outside an open access ignored");
    } else if (!doc_.setString(section, key, value)) {
        report("write with a name that cannot be stored ignored");
    } else {
        dirty_ = true;
        ++documentChanges_;
    }
}

std::optional<std::string> IniStore::text() const {
    if (!inAccess_ || unknown_) return std::nullopt;
    return doc_.serialize();
}

const IniDocument* IniStore::document() const {
    return inAccess_ && !unknown_ ? &doc_ : nullptr;
}

bool IniStore::replaceText(std::string_view text) {
    if (!inAccess_ || unknown_) return false;
    doc_ = IniDocument::parse(text);
    dirty_ = true;
    ++documentChanges_;
    return true;
}

bool IniStore::close() {
    const bool wrote = inAccess_ && dirty_;
    inAccess_ = false;
    dirty_ = false;
    if (!wrote) return true;
    if (unknown_) {
        // The writes were made over defaults that stood in for a file that could not be read;
        // storing them would write over that file.
        report("not saved: the file could not be read (" + unknownWhy_ +
               "), so nothing is written over it");
        doc_.clear();
        ++documentChanges_;
        cached_ = false;
        changeSaving(Saving::Failing);
        return false;
    }
    return save(doc_.serialize(), false);
}

bool IniStore::retry() {
    if (!pendingText_) return true;
    if (inAccess_) return false;
    std::string text = *pendingText_;
    save(std::move(text), true);
    return !pendingText_;
}

bool IniStore::save(std::string text, bool quietIfUnchanged) {
    cached_ = false;
    const auto fail = [&](const std::string& why) {
        pendingText_ = std::move(text);
        const std::string line = "not saved: " + why;
        if (!quietIfUnchanged || line != lastTrouble_) {
            lastTrouble_ = line;
            report(line);
        }
        changeSaving(Saving::Failing);
        return false;
    };
    // Clear the way: nothing this store could not read is written over.
    if (blocked_ && !setAsideUnusable(blockedWhy_)) {
        return fail("the file in its place cannot be used nor moved aside");
    }
    files::Found target = files::replacementTarget(path_);
    switch (target.state) {
        case files::Found::State::Missing:
        case files::Found::State::Read:
            break;
        case files::Found::State::Transient:
            return fail("cannot tell what stands in its place (" + target.why + ")");
        case files::Found::State::Unusable:
            if (!setAsideUnusable(target.why)) {
                return fail("the file in its place cannot be used nor moved aside");
            }
            target.target = path_;
            break;
    }
    const files::Replaced replaced = files::replaceFile(target.target, text, ops_);
    if (!replaced.inPlace) return fail(replaced.status.message());
    pendingText_.reset();
    lastTrouble_.clear();
    // The copy now matches the file, unless another writer replaced it since the rename.
    struct stat st {};
    if (files::System(ops_).stat(path_.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_ino) == replaced.inode &&
        static_cast<std::uint64_t>(st.st_dev) == replaced.device) {
        identity_ = identityOf(st);
        cached_ = true;
        // Where the stamps have a fraction, stat() alone tells a later change. Whole seconds do
        // not: an edit of the same size later in the same second leaves them alike, so the
        // bytes written are compared until that second has passed.
        settled_ = !wholeSecondStamps();
        if (settled_) {
            std::string().swap(text_);
        } else {
            text_ = text;
        }
    }
    if (!replaced.status) report("saved, but " + replaced.status.message());
    changeSaving(Saving::Working);
    return replaced.status.ok;
}

void IniStore::forget(std::string_view fileName) {
    if (fileName != fileName_) return;
    // Reads of an access still open on this file see it empty from now on, and what waited to be
    // saved is gone with it.
    doc_.clear();
    ++documentChanges_;
    dirty_ = false;
    cached_ = false;
    unknown_ = false;
    blocked_ = false;
    pendingText_.reset();
}

void IniStore::deleteFile(std::string_view fileName) {
    if (!isPlainFileName(fileName)) {
        report("refused to delete a file name that is not a plain name");
        return;
    }
    forget(fileName);
    const files::Removed removed = files::removeFile(folder_ / std::string(fileName), ops_);
    if (!removed.removed && !removed.status) {
        reportFor(fileName, "not deleted", removed.status.error);
    } else if (!removed.status) {
        reportFor(fileName, "deleted, but " + removed.status.message(), 0);
    }
}

void IniStore::deleteKeepingCopy(std::string_view fileName, save::KeptKind kind,
                                 std::string_view stamp) {
    if (!isPlainFileName(fileName)) {
        report("refused to delete a file name that is not a plain name");
        return;
    }
    const auto notKept = [&](const std::string& why) {
        reportFor(fileName, "not deleted: no copy of it could be kept aside (" + why + ")", 0);
    };
    if (fileName == fileName_ && pendingText_) {
        const save::Kept kept = save::keepCopy(folder_, kind, *pendingText_, ops_, stamp);
        if (kept.path.empty()) return notKept(kept.status.message());
        deleteFile(fileName);
        return;
    }
    const std::filesystem::path path = folder_ / std::string(fileName);
    const files::Found found = files::find(path, kMaxFileBytes, ops_);
    switch (found.state) {
        case files::Found::State::Missing:
        case files::Found::State::Unusable:  // nothing of ours to keep
            deleteFile(fileName);
            return;
        case files::Found::State::Transient:
            return notKept("it could not be read: " + found.why);
        case files::Found::State::Read:
            break;
    }
    if (found.target == path) {
        const save::Kept kept = save::moveAsCopy(folder_, path, kind, ops_, stamp);
        if (kept.path.empty()) return notKept(kept.status.message());
        forget(fileName);
        return;
    }
    const save::Kept kept = save::keepCopy(folder_, kind, found.text, ops_, stamp);
    if (kept.path.empty()) return notKept(kept.status.message());
    deleteFile(fileName);
}

}  // namespace vantor
