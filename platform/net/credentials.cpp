/*
 * Stores, looks up and removes the sync password, trying the keyring first and falling back to a
 * file in the data folder. The three public methods ask keyringReachable() before any libsecret
 * call, and they pass the same schema and attributes, so what store() saves the other two can
 * find. Keyring errors are freed and not reported; the file then serves instead. Without libsecret
 * the keyring branches are compiled out and the file does all the work.
 */
#include "platform/net/credentials.hpp"

#include <cstdlib>
#include <string>

#include "sync/settings.hpp"

#if VANTOR_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace vantor::net {

namespace {

#if VANTOR_HAVE_LIBSECRET
// The static keeps the schema alive for the whole run, as libsecret is given a pointer to it. The
// entry with the null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {"org.vantor.ChestWorkout.Sync",
                                         SECRET_SCHEMA_NONE,
                                         {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}
#endif

}  // namespace

Credentials::Credentials(std::filesystem::path dataFolder, bool useKeyring)
    : dataFolder_(std::move(dataFolder)), useKeyring_(useKeyring) {}

// Only a session bus that is there is asked: without one GLib would try to launch one (through
// X11), which a command line or a headless run must not do.
bool Credentials::keyringReachable() const {
#if VANTOR_HAVE_LIBSECRET
    if (!useKeyring_) return false;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A set address is taken as enough, without connecting. If nothing answers there, the
    // libsecret call fails and its caller goes on to the file.
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    // With the error_code overload a path that cannot be examined counts as no bus instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
#else
    return false;
#endif
}

files::Status Credentials::store(std::string_view folder, std::string_view user,
                                 std::string_view password, Place* where) const {
    // Checked before either place is touched, so a refused password leaves an earlier one as it
    // was.
    if (!sync::isStorablePassword(password))
        return files::Status::failure(
            "the app password cannot be kept (empty, too long, or a "
            "control character in it)",
            0);
    const sync::PasswordFile file(dataFolder_);
#if VANTOR_HAVE_LIBSECRET
    if (keyringReachable()) {
        // libsecret wants null-terminated strings, which a string_view does not promise, hence the
        // copies.
        const std::string folderText(folder), userText(user), secret(password);
        GError* error = nullptr;
        // The last nullptr ends the variable list of attribute names and values. An item with the
        // same attributes is updated, not doubled.
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Vantor Chest Workout sync", secret.c_str(),
            nullptr, &error, "folder", folderText.c_str(), "user", userText.c_str(), nullptr);
        if (error != nullptr) g_error_free(error);
        if (stored) {
            if (where != nullptr) *where = Place::Keyring;
            // The file copy goes only once the keyring has taken the password, so a failed keyring
            // store loses nothing.
            file.forget();
            return {};
        }
    }
#else
    (void)folder;
    (void)user;
#endif
    if (where != nullptr) *where = Place::File;
    return file.write(password);
}

std::optional<std::string> Credentials::password(std::string_view folder,
                                                 std::string_view user) const {
#if VANTOR_HAVE_LIBSECRET
    if (keyringReachable()) {
        const std::string folderText(folder), userText(user);
        GError* error = nullptr;
        gchar* found =
            secret_password_lookup_sync(schema(), nullptr, &error, "folder", folderText.c_str(),
                                        "user", userText.c_str(), nullptr);
        if (error != nullptr) g_error_free(error);
        // Null means either no such item or a failed lookup; both continue to the file.
        if (found != nullptr) {
            std::string out(found);
            // The returned text belongs to libsecret's own allocator, so it is copied first and
            // then released with the matching function.
            secret_password_free(found);
            return out;
        }
    }
#else
    (void)folder;
    (void)user;
#endif
    return sync::PasswordFile(dataFolder_).read();
}

void Credentials::forget(std::string_view folder, std::string_view user) const {
#if VANTOR_HAVE_LIBSECRET
    if (keyringReachable()) {
        const std::string folderText(folder), userText(user);
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "folder", folderText.c_str(), "user",
                                   userText.c_str(), nullptr);
        if (error != nullptr) g_error_free(error);
    }
#else
    (void)folder;
    (void)user;
#endif
    sync::PasswordFile(dataFolder_).forget();
}

}  // namespace vantor::net
