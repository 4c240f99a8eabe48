// The INI store behind the save file. One access is open, reads and writes, close, all inside
// one handler; writes reach the disk at close. The text form is IniDocument's.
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
#include "save/ini_document.hpp"

namespace vantor {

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
