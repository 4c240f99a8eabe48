// Where the desktop keeps the sync's app password: in the Secret Service keyring (libsecret:
// GNOME Keyring, KWallet's service), under this app's schema with the folder and the user as
// attributes; where there is no keyring (no session bus, no service on it), in the data folder's
// own sync-password file (sync::PasswordFile, 0600). The password is never logged, never put in
// an address and never shown.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.hpp"

namespace vantor::net {

class Credentials {
  public:
    enum class Place { Keyring, File };
    // Where a password went, and why not into the keyring when it did not.
    struct Kept {
        Place place = Place::File;
        std::string why;  // for the file: "no keyring was found", or the keyring's refusal
    };
    // What a look-up found: the password, or nothing, and whether the keyring did not answer
    // within its time (the file was then asked alone).
    struct Found {
        std::optional<std::string> password;
        bool keyringSilent = false;
    };
    // How long the keyring is waited for: a Secret Service that does not answer must not hold
    // up a sync for D-Bus's own 25 seconds, twice.
    static constexpr int kKeyringMs = 5000;

    // `useKeyring` false keeps everything in the file (the tests, or a build without libsecret).
    // `stop`, when set, ends a keyring call waiting for its answer once it turns true (the
    // window's syncs ending): the call then goes as one the keyring did not answer.
    explicit Credentials(std::filesystem::path dataFolder, bool useKeyring = true,
                         int keyringMs = kKeyringMs, const std::atomic<bool>* stop = nullptr);

    // Keeps `password` for `folder` and `user`; `kept` says where it went. A password kept in
    // the keyring removes an older copy from the file.
    files::Status store(std::string_view folder, std::string_view user, std::string_view password,
                        Kept* kept = nullptr) const;
    // May wait for the keyring up to its time: never on the frame thread.
    Found find(std::string_view folder, std::string_view user) const;
    std::optional<std::string> password(std::string_view folder, std::string_view user) const {
        return find(folder, user).password;
    }
    // Removes it from both places.
    void forget(std::string_view folder, std::string_view user) const;

  private:
    bool keyringReachable() const;
    std::filesystem::path dataFolder_;
    bool useKeyring_;
    int keyringMs_;
    const std::atomic<bool>* stop_;
};

}  // namespace vantor::net
