#include "save/ini_store.hpp"

#include <dirent.h>
#include <fcntl.h>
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

// [SECTION] Text form

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool hasOuterBlank(std::string_view s) {
    return !s.empty() && (isBlank(s.front()) || isBlank(s.back()));
}

// The whole token must be a finite real; from_chars ignores the locale and accepts no blanks,
// no "+" and no hexadecimal.
bool parseReal(std::string_view s, double& out) {
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// `quoted` starts and ends with '"'. Only \" \\ \r \n are escapes; anything else malformed
// (another escape, a lone backslash, an unescaped quote) makes the whole value malformed.
bool parseQuoted(std::string_view quoted, std::string& out) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    if (body.find_first_of("\"\\") == std::string_view::npos) {  // the usual case: no escapes
        out.assign(body);
        return true;
    }
    out.clear();
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return false;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i == body.size()) return false;
        switch (body[i]) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'n':
                out.push_back('\n');
                break;
            default:
                return false;
        }
    }
    return true;
}

void appendQuoted(std::string& out, std::string_view s) {
    out.push_back('"');
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendReal(std::string& out, double value) {
    char buffer[32];  // the shortest form of a double needs at most 24
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

bool IniDocument::isStorableSection(std::string_view name) {
    return name.find_first_of("\r\n]") == std::string_view::npos && !hasOuterBlank(name);
}

bool IniDocument::isStorableKey(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n=") == std::string_view::npos &&
           !hasOuterBlank(name) && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

IniDocument::Section* IniDocument::sectionFor(std::string_view name) {
    if (const auto it = sections_.find(name); it != sections_.end()) return &it->second;
    const auto [it, inserted] = sections_.emplace(std::string(name), Section{});
    order_.push_back(&*it);
    return &it->second;
}

IniDocument::Value* IniDocument::valueFor(Section& section, std::string_view key) {
    if (const auto it = section.values.find(key); it != section.values.end()) return &it->second;
    const auto [it, inserted] = section.values.emplace(std::string(key), Value{});
    section.order.push_back(&*it);
    return &it->second;
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t entries = 0;
    Section* current = nullptr;  // null: the nameless section, not yet created
    std::string decoded;

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = trimmed(text.substr(pos, end - pos));
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close != line.size() - 1) continue;  // missing "]" or text after it: junk
            const std::string_view name = trimmed(line.substr(1, close - 1));
            const bool known = doc.sections_.find(name) != doc.sections_.end();
            if (!known && ++entries > kMaxParsedEntries) return IniDocument{};
            current = doc.sectionFor(name);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) continue;
        if (current == nullptr) {
            if (++entries > kMaxParsedEntries) return IniDocument{};
            current = doc.sectionFor({});
        }
        const std::string_view raw = trimmed(line.substr(equals + 1));
        Value* value = nullptr;
        if (const auto it = current->values.find(key); it != current->values.end()) {
            value = &it->second;
        } else {
            if (++entries > kMaxParsedEntries) return IniDocument{};
            const auto added = current->values.emplace(std::string(key), Value{}).first;
            current->order.push_back(&*added);
            value = &added->second;
        }
        if (!raw.empty() && raw.front() == '"' && parseQuoted(raw, decoded)) {
            value->kind = Value::Kind::String;
            value->text.swap(decoded);
        } else if (parseReal(raw, value->real)) {
            value->kind = Value::Kind::Real;
            value->text.clear();
        } else {
            value->kind = Value::Kind::Verbatim;
            value->text.assign(raw);
        }
    }
    return doc;
}

std::string IniDocument::serialize() const {
    // One allocation for the usual line ("12=\"5/3/2026\"" or "12=23"), not one per doubling.
    std::size_t estimate = 0;
    for (const auto* section : order_)
        estimate += section->first.size() + 3 + 24 * section->second.order.size();
    std::string out;
    out.reserve(estimate);
    for (const auto* section : order_) {
        out.push_back('[');
        out += section->first;
        out += "]\n";
        for (const auto* entry : section->second.order) {
            out += entry->first;
            out.push_back('=');
            const Value& value = entry->second;
            switch (value.kind) {
                case Value::Kind::Real:
                    appendReal(out, value.real);
                    break;
                case Value::Kind::String:
                    appendQuoted(out, value.text);
                    break;
                case Value::Kind::Verbatim:
                    out += value.text;
                    break;
            }
            out.push_back('\n');
        }
    }
    return out;
}

const IniDocument::Value* IniDocument::find(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) return nullptr;
    const auto v = s->second.values.find(key);
    return v == s->second.values.end() ? nullptr : &v->second;
}

const double* IniDocument::findReal(std::string_view section, std::string_view key) const {
    const Value* value = find(section, key);
    return value != nullptr && value->kind == Value::Kind::Real ? &value->real : nullptr;
}

const std::string* IniDocument::findString(std::string_view section, std::string_view key) const {
    const Value* value = find(section, key);
    return value != nullptr && value->kind == Value::Kind::String ? &value->text : nullptr;
}

bool IniDocument::setReal(std::string_view section, std::string_view key, double value) {
    if (!isStorableSection(section) || !isStorableKey(key)) return false;
    Value* v = valueFor(*sectionFor(section), key);
    v->kind = Value::Kind::Real;
    v->real = value;
    v->text.clear();
    return true;
}

bool IniDocument::setString(std::string_view section, std::string_view key,
                            std::string_view value) {
    if (!isStorableSection(section) || !isStorableKey(key)) return false;
    Value* v = valueFor(*sectionFor(section), key);
    v->kind = Value::Kind::String;
    v->text.assign(value);
    return true;
}

void IniDocument::clear() {
    order_.clear();
    sections_.clear();
}

// [SECTION] The store

namespace {

// A file larger than this is no save file of ours; it reads as empty and the next close
// replaces it.
constexpr std::int64_t kMaxFileBytes = std::int64_t{64} << 20;

// Many kernels stamp file times from a clock that advances once per tick (1 to 10 ms), and
// inodes are reused at once, so two changes within one tick may leave the identity alike. A copy
// is trusted by identity alone once the file's change time lies this far behind the moment the
// identity was taken; before that the file's bytes are compared with the copy's.
constexpr std::int64_t kSettleNs = 50'000'000;

constexpr std::string_view kTemporaryInfix = ".tmp";
constexpr std::string_view kTemporaryTemplate = ".tmpXXXXXX";

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

ssize_t posixWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int posixFsync(int fd) {
    return ::fsync(fd);
}
int posixClose(int fd) {
    return ::close(fd);
}
int posixRename(const char* from, const char* to) {
    return std::rename(from, to);
}

// Every missing folder on the way is created 0700; existing ones are left as they are.
int makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (prefix == prefix.root_path()) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace

IniStore::FileOps IniStore::posixFileOps() {
    return {&posixWrite, &posixFsync, &posixClose, &posixRename};
}

IniStore::IniStore(std::filesystem::path folder, ErrorSink onError)
    : folder_(std::move(folder)), onError_(std::move(onError)), ops_(posixFileOps()) {
    if (const int error = makeFolders(folder_); error != 0) {
        report("cannot create the save folder", error);
        return;
    }
    removeStaleTemporaries();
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

// Temporary files are named "<file>.ini.tmpXXXXXX"; one left behind by a crash never reached
// its rename, so the file it was meant to replace is still whole.
void IniStore::removeStaleTemporaries() {
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const auto infix = name.rfind(kTemporaryInfix);
        if (infix == std::string_view::npos || name.size() != infix + kTemporaryTemplate.size() ||
            !name.substr(0, infix).ends_with(".ini")) {
            continue;
        }
        const std::string path = (folder_ / std::string(name)).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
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
    settled_ = !identity_.exists || identity_.ctimeNs < nowNs() - kSettleNs;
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
    if (::stat(path_.c_str(), &st) != 0) {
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

// A file that changes while it is read is read again, up to three times.
IniStore::ReadOutcome IniStore::readWhole(std::string& text, FileIdentity& identity) const {
    for (int attempt = 0;; ++attempt) {
        // Non-blocking, so that a FIFO in the file's place cannot stall the open.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Unreadable;
        struct stat before {};
        if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
            ::close(fd);
            return ReadOutcome::Unreadable;
        }
        identity = identityOf(before);
        if (identity.size > kMaxFileBytes) {
            ::close(fd);
            return ReadOutcome::TooLarge;
        }
        // One byte more than the size, to notice a file that grows meanwhile.
        text.resize(static_cast<std::size_t>(identity.size) + 1);
        std::size_t got = 0;
        bool failed = false;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            failed = n < 0;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        struct stat after {};
        const bool steady = ::fstat(fd, &after) == 0 && identityOf(after) == identity &&
                            static_cast<std::int64_t>(got) == identity.size;
        ::close(fd);
        if (failed) return ReadOutcome::Unreadable;
        if (steady) return ReadOutcome::Read;
        if (attempt == 2) return ReadOutcome::Unsteady;
    }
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

bool IniStore::syncFolder() {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ops_.fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool IniStore::store(std::string text) {
    std::string temporary = path_;
    temporary += kTemporaryTemplate;
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600
    if (fd < 0) {
        report("not saved: cannot create a temporary file", errno);
        return false;
    }
    const auto fail = [&](std::string_view step, int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        std::string what = "not saved: ";
        what += step;
        report(what, error);
        return false;
    };

    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ops_.write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("write failed", errno);
        if (n == 0) return fail("write failed", ENOSPC);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    struct stat written {};
    if (::fstat(fd, &written) != 0) return fail("stat failed", errno);
    // A failed fsync may already have dropped the dirty pages; trying again could "succeed"
    // over lost data, so the attempt ends here.
    if (ops_.fsync(fd) != 0) return fail("fsync failed", errno);
    const int closed = ops_.close(fd);
    fd = -1;  // released even when close reports an error
    if (closed != 0) return fail("close failed", errno);
    if (ops_.rename(temporary.c_str(), path_.c_str()) != 0) return fail("rename failed", errno);

    if (!syncFolder()) {
        report("saved, but syncing the folder failed", errno);
        return false;
    }
    // The copy now matches the file, unless another writer replaced it since the rename.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && st.st_ino == written.st_ino &&
        st.st_dev == written.st_dev) {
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
    if (!syncFolder()) reportFor(fileName, "deleted, but syncing the folder failed", errno);
}

}  // namespace vantor
