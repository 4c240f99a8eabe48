// Where the desktop keeps the sync's app password: in the Secret Service keyring (libsecret:
// GNOME Keyring, KWallet's service), under this app's schema with the folder and the user as
// attributes; where there is no keyring (no session bus, no service on it), in the data folder's
// own sync-password file (sync::PasswordFile, 0600). The password is never logged, never put in
// an address and never shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.hpp"

namespace vantor::net {

class Credentials {
  public:
    enum class Place { Keyring, File };

    // `useKeyring` false keeps everything in the file (the tests, or a build without libsecret).
    explicit Credentials(std::filesystem::path dataFolder, bool useKeyring = true);

    // Keeps `password` for `folder` and `user`; `where` says where it went. A password kept in
    // the keyring removes an older copy from the file.
    files::Status store(std::string_view folder, std::string_view user, std::string_view password,
                        Place* where = nullptr) const;
    std::optional<std::string> password(std::string_view folder, std::string_view user) const;
    // Removes it from both places.
    void forget(std::string_view folder, std::string_view user) const;

  private:
    bool keyringReachable() const;
    std::filesystem::path dataFolder_;
    bool useKeyring_;
};

}  // namespace vantor::net
