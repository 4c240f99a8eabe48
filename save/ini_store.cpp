#include "save/ini_store.hpp"

#include "files/files.hpp"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vantor {

// [SECTION] The store

namespace {

// A file larger than this is no save file of ours; it reads as empty and the next close
// replaces it.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// Many kernels stamp file times from a clock that advances once per tick (1 to 10 ms), and
// inodes are reused at once, so two changes within one tick may leave the identity alike. A copy
// is trusted by identity alone once the file's change time lies this far behind the moment the
// identity was taken; before that the file's bytes are compared with the copy's.
constexpr std::int64_t kSettleNs = 50'000'000;

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

IniStore::FileOps IniStore::posixFileOps() {
    return {};
}

IniStore::IniStore(std::filesystem::path folder, ErrorSink onError)
    : folder_(std::move(folder)), onError_(std::move(onError)) {
    if (const files::Status made = files::makeFolders(folder_); !made) {
        report("cannot create the save folder", made.error);
        return;
    }
    files::removeStaleTemporaries(folder_);
}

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

bool IniStore::isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void IniStore::selectFile(std::string_view fileName) {
    if (fileName == fileName_) return;
    fileName_.assign(fileName);
    path_ = (folder_ / fileName_).string();
    cached_ = false;
    doc_.clear();
}

IniStore::FileIdentity IniStore::identityOf(const struct stat& st) {
    return {true,
            static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim)};
}

void IniStore::settle() {
    settled_ = !identity_.exists || identity_.ctimeNs < files::System(ops_).nowNs() - kSettleNs;
    if (settled_) std::string().swap(text_);
}

void IniStore::open(std::string_view fileName) {
    if (inAccess_ && dirty_) cached_ = false;  // an access left without close: drop its writes
    inAccess_ = false;
    dirty_ = false;
    if (!isPlainFileName(fileName)) {
        report("refused to open a file name that is not a plain name");
        return;
    }
    selectFile(fileName);
    inAccess_ = true;

    struct stat st {};
    if (files::System(ops_).stat(path_.c_str(), &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        if (missing && cached_ && !identity_.exists) return;
        adopt(missing ? ReadOutcome::Missing : ReadOutcome::Unreadable, {}, {});
        return;
    }
    std::string text;
    FileIdentity identity;
    if (cached_ && identity_ == identityOf(st)) {
        if (settled_) return;
        // Too recent to rule out a change within the same timestamp tick: compare the bytes.
        const ReadOutcome outcome = readWhole(text, identity);
        if (outcome == ReadOutcome::Read && identity == identity_ && text == text_) {
            settle();
            return;
        }
        adopt(outcome, std::move(text), identity);
        return;
    }
    const ReadOutcome outcome = readWhole(text, identity);
    adopt(outcome, std::move(text), identity);
}

IniStore::ReadOutcome IniStore::readWhole(std::string& text, FileIdentity& identity) const {
    files::FileRead read = files::readWhole(path_, kMaxFileBytes);
    switch (read.outcome) {
        case files::ReadOutcome::Read:
            identity = identityOf(read.info);
            text = std::move(read.text);
            return ReadOutcome::Read;
        case files::ReadOutcome::Unsteady:
            text = std::move(read.text);
            return ReadOutcome::Unsteady;
        case files::ReadOutcome::TooLarge:
            identity = identityOf(read.info);
            return ReadOutcome::TooLarge;
        case files::ReadOutcome::Missing:
            return ReadOutcome::Missing;
        case files::ReadOutcome::NotRegular:
        case files::ReadOutcome::Failed:
            break;
    }
    return ReadOutcome::Unreadable;
}

void IniStore::adopt(ReadOutcome outcome, std::string&& text, const FileIdentity& identity) {
    std::string().swap(text_);
    doc_.clear();
    switch (outcome) {
        case ReadOutcome::Missing:
            identity_ = FileIdentity{};
            cached_ = true;
            settled_ = true;
            break;
        case ReadOutcome::TooLarge:  // reads as empty whatever it holds
            identity_ = identity;
            cached_ = true;
            settled_ = true;
            break;
        case ReadOutcome::Unreadable:
            cached_ = false;
            break;
        case ReadOutcome::Read:
            doc_ = IniDocument::parse(text);
            identity_ = identity;
            cached_ = true;
            text_ = std::move(text);
            settle();
            break;
        case ReadOutcome::Unsteady:  // served for this access only
            doc_ = IniDocument::parse(text);
            cached_ = false;
            break;
    }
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

void IniStore::writeReal(std::string_view section, std::string_view key, double value) {
    if (!inAccess_) {
        report("write outside an open access ignored");
    } else if (!doc_.setReal(section, key, value)) {
        report("write with a name that cannot be stored ignored");
    } else {
        dirty_ = true;
    }
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (!inAccess_) {
        report("write outside an open access ignored");
    } else if (!doc_.setString(section, key, value)) {
        report("write with a name that cannot be stored ignored");
    } else {
        dirty_ = true;
    }
}

bool IniStore::close() {
    const bool wrote = inAccess_ && dirty_;
    inAccess_ = false;
    dirty_ = false;
    if (!wrote) return true;
    // Until the new text is on disk the copy holds writes the file lacks.
    cached_ = false;
    return store(doc_.serialize());
}

bool IniStore::store(std::string text) {
    const files::Replaced replaced = files::replaceFile(path_, text, ops_);
    if (!replaced.inPlace) {
        report("not saved: " + replaced.status.message());
        return false;
    }
    if (!replaced.status) {
        report("saved, but " + replaced.status.message());
        return false;
    }
    // The copy now matches the file, unless another writer replaced it since the rename.
    struct stat st {};
    if (files::System(ops_).stat(path_.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_ino) == replaced.inode &&
        static_cast<std::uint64_t>(st.st_dev) == replaced.device) {
        identity_ = identityOf(st);
        cached_ = true;
        text_ = std::move(text);
        settle();
    }
    return true;
}

void IniStore::deleteFile(std::string_view fileName) {
    if (!isPlainFileName(fileName)) {
        report("refused to delete a file name that is not a plain name");
        return;
    }
    if (fileName == fileName_) {
        // Reads of an access still open on this file see it empty from now on.
        doc_.clear();
        dirty_ = false;
        cached_ = false;
    }
    const std::string path = (folder_ / std::string(fileName)).string();
    if (::unlink(path.c_str()) != 0) {
        if (errno != ENOENT) reportFor(fileName, "not deleted", errno);
        return;
    }
    if (const files::Status synced = files::syncFolder(folder_, ops_); !synced) {
        reportFor(fileName, "deleted, but " + synced.message(), 0);
    }
}

}  // namespace vantor
