/*
 * Keeps one password per folder and user either in the desktop keyring or in a file of the data
 * folder, and finds or removes it again. Storing, finding and forgetting each first ask whether a
 * session bus seems to be there. If so, they make one blocking libsecret call under a deadline run
 * by a helper thread. Storing and finding turn to the file when the keyring gives no success,
 * while forgetting clears both places. The keyring calls share one schema and the same two
 * attributes, so an item is found again only with the same folder and user.
 */
#include "platform/net/credentials.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "sync/settings.hpp"

#if VANTOR_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace vantor::net {

namespace {

#if VANTOR_HAVE_LIBSECRET
const SecretSchema* schema() {
    // The static lives as long as the program, so the returned pointer stays good for each call.
    // Store, lookup and clear must name the same attributes: a changed schema name or attribute no
    // longer matches items already kept. The entry with a null name ends the list.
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

Credentials::Credentials(std::filesystem::path dataFolder, bool useKeyring, int keyringMs,
                         const std::atomic<bool>* stop)
    : dataFolder_(std::move(dataFolder)),
      useKeyring_(useKeyring),
      keyringMs_(keyringMs),
      stop_(stop) {}

#if VANTOR_HAVE_LIBSECRET
namespace {

// Runs `call` with a cancellable that is cancelled once `ms` have passed, so that a keyring that
// never answers ends the call then, or once `stop` (when set) turns true, which is looked at
// every 50 ms meanwhile.
template <typename Call>
auto withDeadline(int ms, const std::atomic<bool>* stop, bool& silent, const Call& call) {
    using Clock = std::chrono::steady_clock;
    // Shared by two threads: the watchdog may cancel it while `call` blocks on it. It may be
    // released only after the watchdog is joined.
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
        // With `stop` set, the watchdog wakes every 50 ms, so 5000 ms means up to about 100 looks.
        // Without it, one wait covers the whole time left.
        const Clock::duration look = stop != nullptr
                                         ? Clock::duration(std::chrono::milliseconds(50))
                                         : deadline - Clock::now();
        // True means `done` was set and the call is over, which ends the loop without a cancel.
        // False means only that this slice of time ran out, and the body decides whether to go on.
        // Taking the smaller time keeps the last slice from passing the deadline.
        while (!ended.wait_until(lock, std::min(deadline, Clock::now() + look),
                                 [&] { return done; })) {
            if (Clock::now() >= deadline || (stop != nullptr && stop->load())) {
                g_cancellable_cancel(cancellable);
                return;
            }
        }
    });
    auto result = call(cancellable);
    {
        // Set under the mutex, so the change cannot fall between the watchdog's check of `done`
        // and its going to sleep, where the notify would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_one();
    watchdog.join();
    // Read after the join, when nothing can cancel any more. It can be true even though the call
    // succeeded at the last moment, so callers look at the result first.
    silent = g_cancellable_is_cancelled(cancellable) != FALSE;
    g_object_unref(cancellable);
    return result;
}

}  // namespace
#endif

// Only a session bus that is there is asked: without one GLib would try to launch one (through
// X11), which a command line or a headless run must not do.
bool Credentials::keyringReachable() const {
#if VANTOR_HAVE_LIBSECRET
    if (!useKeyring_) return false;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Only the presence of an address counts here; whether a service answers on it shows in the
    // call itself.
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    // The overload with an error code does not throw: a path that cannot be looked at counts as no
    // bus.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
#else
    return false;
#endif
}

files::Status Credentials::store(std::string_view folder, std::string_view user,
                                 std::string_view password, Kept* kept) const {
    // Checked before either place is touched, so a refused password leaves what was kept as it
    // was.
    if (!sync::isStorablePassword(password))
        return files::Status::failure(
            "the app password cannot be kept (empty, too long, or a "
            "control character in it)",
            0);
    const sync::PasswordFile file(dataFolder_);
    std::string why = "no keyring was found";
#if VANTOR_HAVE_LIBSECRET
    if (keyringReachable()) {
        // The C calls need text ending in a null character, which a string_view does not promise.
        const std::string folderText(folder), userText(user), secret(password);
        GError* error = nullptr;
        bool silent = false;
        const gboolean stored =
            withDeadline(keyringMs_, stop_, silent, [&](GCancellable* cancellable) {
                return secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                  "Vantor Chest Workout sync", secret.c_str(),
                                                  cancellable, &error, "folder", folderText.c_str(),
                                                  "user", userText.c_str(), nullptr);
            });
        // Success is tested before `silent`, so a password stored just as the deadline passed
        // still counts as kept in the keyring.
        if (stored) {
            if (error != nullptr) g_error_free(error);
            if (kept != nullptr) *kept = {Place::Keyring, {}};
            file.forget();
            return {};
        }
        why = silent ? "the keyring did not answer in time"
                     : "the keyring refused to keep it" +
                           std::string(error != nullptr && error->message != nullptr
                                           ? std::string(" (") + error->message + ")"
                                           : std::string());
        if (error != nullptr) g_error_free(error);
    }
#else
    (void)folder;
    (void)user;
#endif
    if (kept != nullptr) *kept = {Place::File, why};
    return file.write(password);
}

Credentials::Found Credentials::find(std::string_view folder, std::string_view user) const {
    Found found;
#if VANTOR_HAVE_LIBSECRET
    if (keyringReachable()) {
        const std::string folderText(folder), userText(user);
        GError* error = nullptr;
        // `keyringSilent` is set here and stays set when the file below yields the password, so
        // both facts reach the caller.
        gchar* secret = withDeadline(keyringMs_, stop_, found.keyringSilent, [&](GCancellable* c) {
            return secret_password_lookup_sync(schema(), c, &error, "folder", folderText.c_str(),
                                               "user", userText.c_str(), nullptr);
        });
        if (error != nullptr) g_error_free(error);
        if (secret != nullptr) {
            // Copied first, because libsecret's own buffer must go back through
            // secret_password_free.
            found.password = std::string(secret);
            secret_password_free(secret);
            return found;
        }
    }
#else
    (void)folder;
    (void)user;
#endif
    found.password = sync::PasswordFile(dataFolder_).read();
    return found;
}

void Credentials::forget(std::string_view folder, std::string_view user) const {
#if VANTOR_HAVE_LIBSECRET
    if (keyringReachable()) {
        const std::string folderText(folder), userText(user);
        GError* error = nullptr;
        bool silent = false;
        // The result is dropped: whether the keyring cleared an item, had none or did not answer,
        // the file is removed next.
        withDeadline(keyringMs_, stop_, silent, [&](GCancellable* c) {
            return secret_password_clear_sync(schema(), c, &error, "folder", folderText.c_str(),
                                              "user", userText.c_str(), nullptr);
        });
        if (error != nullptr) g_error_free(error);
    }
#else
    (void)folder;
    (void)user;
#endif
    sync::PasswordFile(dataFolder_).forget();
}

}  // namespace vantor::net
