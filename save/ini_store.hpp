// The INI store behind the save file. One access is open, reads and writes, close, all inside
// one handler; writes reach the disk at close.
//
// Text form: "[section]" headers and "key=value" lines. A real is stored bare in its shortest
// exact form (std::to_chars), a string in double quotes with \" \\ \r \n escaped. A read asks for
// one type; a value of the other type, a malformed line or a non-finite number reads as the
// default. Nothing in a file can crash or hang a reader.
//
// Close is crash-safe: the whole new text goes to a private temporary file in the same folder,
// which is synced and renamed over the old file, and the folder is synced. A crash or failure at
// any point leaves the old file or the new one. A parsed copy serves reads only while the file's
// identity (size, modification and change times, inode, device) is what it was when the copy
// was made; in the first moments after a change, while that identity could still repeat, the
// file's bytes are compared with the copy's as well.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/files.hpp"

namespace vantor {

// One INI text in parsed form: sections and keys in the order they first appeared, each name
// case-sensitive, looked up by hash without allocating. The reader is total: any byte string
// parses, in time linear in its length. Lines end in CR LF, LF or CR; a leading UTF-8 byte order
// mark is skipped; blanks and tabs around names and values are dropped. Lines that are neither
// a "[name]" header nor a "key=value" line with a non-empty key (comments, junk, a header
// missing its "]") are ignored and change nothing; keys before the first header belong to the
// nameless section, written back as "[]". A repeated header continues its section; a repeated
// key keeps its first place and its last value. A value that is neither a finite real nor a
// well-formed quoted string is kept verbatim, reads as the default for both types and is
// written back as it was.
class IniDocument {
  public:
    // A file with more sections and keys than this together parses as empty, as a file too
    // large to read does, and the next close replaces it, so a hostile file cannot exhaust
    // memory. Keeping only the first entries would not do: what the app writes would land
    // beyond the limit and be lost at the next launch. The app's own file holds two keys per
    // logged day.
    static constexpr std::size_t kMaxParsedEntries = std::size_t{1} << 18;

    IniDocument() = default;
    IniDocument(IniDocument&&) = default;
    IniDocument& operator=(IniDocument&&) = default;
    // Entries are referenced by address from the order lists, so a copy would dangle.
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    static IniDocument parse(std::string_view text);
    // The whole text, LF line ends; parse(serialize()) holds the same entries.
    std::string serialize() const;

    // The stored value of that type, or null when the section, the key or a value of that type
    // is missing. A real written as NaN or infinity is returned as it is.
    const double* findReal(std::string_view section, std::string_view key) const;
    const std::string* findString(std::string_view section, std::string_view key) const;

    // Sets a value, creating section and key at the end as needed. False, and nothing changes,
    // when a name cannot be written so that it reads back (see the isStorable functions).
    bool setReal(std::string_view section, std::string_view key, double value);
    bool setString(std::string_view section, std::string_view key, std::string_view value);

    void clear();
    bool empty() const { return sections_.empty(); }

    // A section name holds no CR, LF or "]" and has no blank or tab at either end (it may be
    // empty). A key is not empty, holds no CR, LF or "=", has no blank or tab at either end and
    // does not start with "[", ";" or "#".
    static bool isStorableSection(std::string_view name);
    static bool isStorableKey(std::string_view name);

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    template <typename T>
    using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    struct Value {
        enum class Kind : std::uint8_t { Real, String, Verbatim };
        Kind kind = Kind::Verbatim;
        double real = 0;
        std::string text;  // the decoded string, or the verbatim text
    };
    struct Section {
        NameMap<Value> values;
        // Node addresses of an unordered_map survive rehashing and moves.
        std::vector<const NameMap<Value>::value_type*> order;
    };

    Section* sectionFor(std::string_view name);
    Value* valueFor(Section& section, std::string_view key);
    const Value* find(std::string_view section, std::string_view key) const;

    NameMap<Section> sections_;
    std::vector<const NameMap<Section>::value_type*> order_;
};

class IniStore {
  public:
    using ErrorSink = std::function<void(std::string_view)>;

    // The system calls the store makes (writes, syncs, renames, stat and the clock), replaceable
    // so that tests can make any of them fail. The defaults are the POSIX calls.
    using FileOps = files::Ops;
    static FileOps posixFileOps();

    // `folder` is created (0700) if missing; stale temporary files of earlier crashed closes are
    // removed. `onError` receives one line for every failed close or delete, and for an open or
    // write the store refuses (a bad file name, a name that cannot be stored, no open access).
    explicit IniStore(std::filesystem::path folder, ErrorSink onError = {});

    void open(std::string_view fileName);
    double readReal(std::string_view section, std::string_view key, double fallback);
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback);
    void writeReal(std::string_view section, std::string_view key, double value);
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // Ends the access. When something was written, stores the whole file now (0600); returns
    // false, reports and keeps the previous file when that fails.
    bool close();
    // Removes the file; a missing file is no error.
    void deleteFile(std::string_view fileName);

    const std::filesystem::path& folder() const { return folder_; }

    // Test seam for fault injection on the write path.
    void setFileOps(const FileOps& ops) { ops_ = ops; }

  private:
    // What stat() says of the file; equal identities mean the parsed copy still holds.
    struct FileIdentity {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    enum class ReadOutcome { Missing, Unreadable, TooLarge, Read, Unsteady };

    static FileIdentity identityOf(const struct stat& st);
    static bool isPlainFileName(std::string_view name);
    void report(std::string_view what, int error = 0) const;
    void reportFor(std::string_view fileName, std::string_view what, int error) const;
    void selectFile(std::string_view fileName);
    ReadOutcome readWhole(std::string& text, FileIdentity& identity) const;
    void adopt(ReadOutcome outcome, std::string&& text, const FileIdentity& identity);
    void settle();
    bool store(std::string text);

    std::filesystem::path folder_;
    ErrorSink onError_;
    FileOps ops_{};

    std::string fileName_;  // the file the parsed copy and the path belong to
    std::string path_;
    IniDocument doc_;
    FileIdentity identity_;
    bool cached_ = false;   // doc_ is the content of the file with identity_
    bool settled_ = false;  // identity_ is old enough that a later change must alter it
    std::string text_;      // the file's bytes, kept only until the copy settles
    bool inAccess_ = false;
    bool dirty_ = false;
};

}  // namespace vantor
