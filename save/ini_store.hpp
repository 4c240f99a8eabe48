// The INI store behind the save file. One access is open, reads and writes, close, all inside
// one handler; writes reach the disk at close. The text form is IniDocument's.
//
// Close is crash-safe (files::replaceFile): the whole new text goes to a private temporary file
// in the same folder, which is synced and renamed over the old file, and the folder is synced.
// A crash or failure at any point leaves the old file or the new one.
//
// Nothing the store cannot read is ever overwritten:
// - A file that is there but is no save file of ours (no read permission, a folder, FIFO or
//   device in its place, a link to nothing, over the size or entry limit) is moved aside to
//   "<file>.unreadable-YYYYMMDDTHHMMSS" before anything is written, with one line naming both
//   paths, and the store goes on as with no file. While it cannot be moved aside, no save
//   replaces it.
// - A read that fails for a passing reason (files::isTransient: EIO, EMFILE, ...) gives the
//   defaults for that access, and a close that would write over the unread file fails instead;
//   the file is read again at the next access.
// - A symbolic link is followed: reads and replacements go to the regular file it leads to, in
//   that file's folder, and the link stays.
//
// A save that fails keeps its document as the current one: every later access reads it, every
// later close that writes stores it along with the new writes, and retry() stores it on its
// own. The owner is told when saving starts to fail and when it works again.
//
// A parsed copy serves reads only while the file's identity (size, modification and change
// times, inode, device) is what it was when the copy was made. A copy made by reading a file
// that changed only moments before, while a later change could still leave the same time
// stamps, is also checked against the file's bytes until the file system's time resolution
// has passed (whole seconds where its stamps have no fraction). After the store's own write the
// identity alone is trusted where the stamps have a fraction: the store knows the bytes it
// wrote. Under whole-second stamps those bytes are compared too, until the second has passed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "save/ini_document.hpp"
#include "save/kept_copies.hpp"

namespace vantor {

class IniStore {
  public:
    using ErrorSink = std::function<void(std::string_view)>;

    // Whether the store's saves land. Failing from the first save that fails until one lands.
    enum class Saving { Working, Failing };
    using SavingSink = std::function<void(Saving)>;

    // The system calls the store makes (opens, reads, writes, syncs, renames, stat and the
    // clock), replaceable so that tests can make any of them fail. The defaults are the POSIX
    // calls.
    using FileOps = files::Ops;
    static FileOps posixFileOps();

    // Touches nothing on disk: the folder is created by the first close that writes. `onError`
    // receives one line for every failed close or delete, for a file set aside, and for an open
    // or write the store refuses (a bad file name, a name that cannot be stored, no open
    // access).
    explicit IniStore(std::filesystem::path folder, ErrorSink onError = {});

    void open(std::string_view fileName);
    double readReal(std::string_view section, std::string_view key, double fallback);
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback);
    void writeReal(std::string_view section, std::string_view key, double value);
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // The whole document of the open access as text, writes not yet stored included; nothing
    // outside an access or while the file could not be read for a passing reason. The sync
    // takes the local history from here.
    std::optional<std::string> text() const;
    // The document of the open access, for reads the keys' readers cannot make (whether a key
    // is there at all); null outside an access or while the file could not be read.
    const IniDocument* document() const;
    // Counts the changes of the document: while it stays the same, what was derived from
    // document() still holds.
    std::uint64_t documentChanges() const { return documentChanges_; }
    // Replaces the whole document of the open access with the one `text` holds; stored at
    // close like any write (crash-safe, kept and retried when it fails). False, and nothing
    // changes, outside an access or while the file could not be read.
    bool replaceText(std::string_view text);
    // Ends the access. When something was written, stores the whole document now (0600) with
    // every write not yet stored; returns false, reports and keeps the writes pending when that
    // fails.
    bool close();
    // Removes the file; a missing file is no error. Writes still pending for it are dropped.
    void deleteFile(std::string_view fileName);
    // Removes the file as deleteFile() does, first keeping what it holds aside as a copy of `kind`
    // (save/kept_copies.hpp) stamped `stamp`: the document a failed save still holds when there
    // is one (it is what every screen shows), else the file, moved aside (a link's file is copied
    // and the link removed). Nothing is removed when no copy could be kept; that is reported.
    void deleteKeepingCopy(std::string_view fileName, save::KeptKind kind,
                           std::string_view stamp = {});

    // Whether writes wait for a save that failed.
    bool pending() const { return pendingText_.has_value(); }
    // Tries the pending save again (outside an access); true when nothing is pending afterwards.
    // A retry that fails for the reason already reported reports nothing more.
    bool retry();
    Saving saving() const { return saving_; }
    // Hears every change of saving().
    void onSaving(SavingSink sink) { onSaving_ = std::move(sink); }

    const std::filesystem::path& folder() const { return folder_; }

    // Test seam for fault injection.
    void setFileOps(const FileOps& ops) { ops_ = ops; }

    // A file time as stat() gives it (seconds since 1970, nanoseconds within the second).
    struct FileTime {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const FileTime&) const = default;
    };

  private:
    // What stat() says of the file; equal identities mean the parsed copy still holds.
    struct FileIdentity {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        FileTime mtime;
        FileTime ctime;
        bool operator==(const FileIdentity&) const = default;
    };

    static FileIdentity identityOf(const struct stat& st);
    static bool isPlainFileName(std::string_view name);
    void report(std::string_view what, int error = 0) const;
    void reportFor(std::string_view fileName, std::string_view what, int error) const;
    // Reports `what` unless it is the trouble reported last (a file read every frame must not
    // repeat its trouble every frame).
    void reportOnce(const std::string& what);
    void selectFile(std::string_view fileName);
    void refresh();
    void readFile();
    void adoptMissing();
    bool setAsideUnusable(std::string_view why);
    // Whether the file system stamps the file in whole seconds only (the browser build's does).
    bool wholeSecondStamps() const;
    bool settledAt(std::int64_t nowNs) const;
    bool save(std::string text, bool quietIfUnchanged);
    void changeSaving(Saving saving);
    // Drops the parsed copy and the pending writes of `fileName` when it is the file in use.
    void forget(std::string_view fileName);

    std::filesystem::path folder_;
    ErrorSink onError_;
    SavingSink onSaving_;
    FileOps ops_{};

    std::string fileName_;  // the file the parsed copy and the path belong to
    std::string path_;
    IniDocument doc_;
    FileIdentity identity_;
    bool cached_ = false;   // doc_ is the content of the file with identity_
    bool settled_ = false;  // identity_ alone tells every later change
    std::string text_;      // the bytes read, kept only until the copy settles
    bool unknown_ = false;  // the last read failed for a passing reason: doc_ is not the file
    std::string unknownWhy_;
    bool blocked_ = false;  // an unusable file could not be set aside: nothing may replace it
    std::string blockedWhy_;
    std::optional<std::string> pendingText_;  // the document a failed save could not store
    std::string lastTrouble_;
    Saving saving_ = Saving::Working;
    bool inAccess_ = false;
    bool dirty_ = false;
    std::uint64_t documentChanges_ = 0;
};

}  // namespace vantor
