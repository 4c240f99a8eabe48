// What the data folder keeps of the sync: sync.ini with the folder's address, the user name and
// the last sync's time and outcome (never a password), and, on a desktop with no Secret Service
// keyring, sync-password with the app password alone, private to the user (0600) and saying in
// its first line why it is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.hpp"

namespace vantor::sync {

inline constexpr std::string_view kSettingsFileName = "sync.ini";
inline constexpr std::string_view kPasswordFileName = "sync-password";

struct Settings {
    std::string folder;  // the checked folder address (checkFolderAddress)
    std::string user;
    std::string lastTime;     // "YYYY-MM-DD HH:MM" local time of the last sync, or empty
    std::string lastOutcome;  // that sync's outcome line
    bool lastFailed = false;  // it ended in a fault that may pass by itself (isPassing)
    bool paused = false;      // it ended where the person must act: no sync starts by itself
};

// The settings of `dataFolder`, or nothing when syncing is not set up (or the file is no file
// of ours).
std::optional<Settings> readSettings(const std::filesystem::path& dataFolder);
files::Status writeSettings(const std::filesystem::path& dataFolder, const Settings& settings);
files::Removed removeSettings(const std::filesystem::path& dataFolder);

// One line that can hold an app password: not empty, at most 1024 bytes, no control character.
bool isStorablePassword(std::string_view password);

// The app password kept in the data folder's own file.
class PasswordFile {
  public:
    static constexpr std::string_view kFirstLine =
        "# The app password for syncing is kept in this file, readable by you alone, because no "
        "Secret Service keyring was found.";

    explicit PasswordFile(std::filesystem::path dataFolder);
    std::optional<std::string> read() const;
    files::Status write(std::string_view password) const;
    files::Removed forget() const;
    std::filesystem::path path() const { return folder_ / kPasswordFileName; }

  private:
    std::filesystem::path folder_;
};

}  // namespace vantor::sync
