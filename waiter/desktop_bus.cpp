/*
 * Carries D-Bus traffic between the waiter and two services: the notification service on the
 * session bus and logind on the system bus. connect() opens a private connection, subscribes to
 * signals and looks up the unique name that owns the service. take() then drains the arrived
 * messages into a Wake, accepting a service's signals only from that remembered owner, which owner
 * changes and the answer to show() keep current. show() sends one reminder and blocks until it is
 * answered or times out. Signals arriving during that wait stay queued in libdbus, so take() has
 * to run before the caller sleeps on fd().
 */
#include "waiter/desktop_bus.hpp"

#include <dbus/dbus.h>

#include <cstring>
#include <string_view>

namespace vantor::waiter {

namespace {

// One string serves as the bus name, as the interface of the Notify call and as the interface of
// the signals that come back.
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kLogin = "org.freedesktop.login1";
// A notification service that activates at login may take a while to answer the first time.
constexpr int kCallTimeoutMs = 25'000;

// The markup a notification body may hold, taken as plain text.
std::string escaped(std::string_view text) {
    // Each character is replaced once, so "a<b" becomes "a&lt;b", and a text that already reads
    // "&amp;" becomes "&amp;amp;" and is shown as it was written.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// D-Bus takes only valid UTF-8 (the reminder file holds nothing else, but a library must never
// be handed what makes it abort).
std::string valid(const std::string& text) {
    // One bad byte replaces the whole text with "?", not just that byte. Run this before
    // escaped(), which adds only ASCII and so keeps the text valid.
    return dbus_validate_utf8(text.c_str(), nullptr) ? text : std::string("?");
}

// libdbus wants the address of the pointer for a string, not the pointer itself, and copies the
// text into the message. False means that memory ran out.
bool appendString(DBusMessageIter* iter, const std::string& text) {
    const char* p = text.c_str();
    return dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &p);
}

// One hint of the a{sv}: a string.
bool appendHint(DBusMessageIter* hints, const char* key, const std::string& value) {
    // The containers nest as entry, then key and variant, then value, and must be closed from the
    // inside out. The && chain stops at the first failure, which leaves the message half built:
    // the caller must drop it unsent.
    DBusMessageIter entry;
    DBusMessageIter variant;
    return dbus_message_iter_open_container(hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
           dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
           dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant) &&
           appendString(&variant, value) && dbus_message_iter_close_container(&entry, &variant) &&
           dbus_message_iter_close_container(hints, &entry);
}

// The unique name that owns `name` now, or empty.
std::string ownerOf(DBusConnection* bus, const char* name) {
    // Blocks for up to five seconds. A name without an owner is answered with an error, which
    // arrives here as a null reply and gives the empty string.
    DBusMessage* call = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner");
    if (call == nullptr) return {};
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
    dbus_message_unref(call);
    std::string owner;
    const char* unique = nullptr;
    if (reply != nullptr &&
        dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID)) {
        // `unique` points into the reply, so it is copied before the reply is released.
        owner = unique;
    }
    if (reply != nullptr) dbus_message_unref(reply);
    dbus_error_free(&error);
    return owner;
}

// Passing an error makes libdbus wait for the bus's answer, so the rule is in force when this
// returns true.
bool addMatch(DBusConnection* bus, const std::string& rule) {
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(bus, rule.c_str(), &error);
    const bool added = !dbus_error_is_set(&error);
    dbus_error_free(&error);
    return added;
}

// The connection is private, not the one libdbus shares within a process, so this code owns it and
// must close it itself. On failure `why` gets a copy of the message before the error that holds it
// is freed.
DBusConnection* open(DBusBusType type, std::string& why) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(type, &error);
    if (bus == nullptr) {
        why = dbus_error_is_set(&error) ? error.message : "no bus";
        dbus_error_free(&error);
        return nullptr;
    }
    // The bus going away ends the waiter by its own decision, never by libdbus's _exit().
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    return bus;
}

void close(DBusConnection*& bus) {
    if (bus == nullptr) return;
    // A private connection has to be closed before its last reference goes. Nulling the caller's
    // pointer makes a second call do nothing.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    bus = nullptr;
}

int descriptorOf(DBusConnection* bus) {
    int fd = -1;
    if (bus == nullptr || !dbus_connection_get_unix_fd(bus, &fd)) return -1;
    return fd;
}

// The bus fills in the sender itself, so another client cannot pass for it.
bool fromBus(DBusMessage* m) {
    const char* sender = dbus_message_get_sender(m);
    return sender != nullptr && std::strcmp(sender, "org.freedesktop.DBus") == 0;
}

// An unknown owner matches nobody: while `owner` is empty, every message fails this test.
bool fromOwner(DBusMessage* m, const std::string& owner) {
    const char* sender = dbus_message_get_sender(m);
    return sender != nullptr && !owner.empty() && owner == sender;
}

// Whether `m` is the bus saying that `name` has a new owner (or none); `owner` is then that
// owner's unique name, or empty.
bool ownerChanged(DBusMessage* m, const char* name, std::string& owner) {
    if (!dbus_message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged") || !fromBus(m))
        return false;
    const char* changed = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &changed, DBUS_TYPE_STRING, &before,
                               DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) ||
        std::strcmp(changed, name) != 0) {
        return false;
    }
    // `after` is empty when the name was given up. A change from ":1.5" to "" empties `owner`; one
    // from ":1.5" to ":1.9" stores ":1.9". On the false paths `owner` keeps its value.
    owner = after;
    return true;
}

// The match rule for the bus's NameOwnerChanged about `name`.
std::string ownerRule(const char* name) {
    // arg0 has the bus filter by the name concerned, so owner changes of other names do not wake
    // the process through this rule.
    return std::string(
               "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop."
               "DBus',member='NameOwnerChanged',arg0='") +
           name + "'";
}

// Reads what the socket has and hands each message to `handle`; false once disconnected.
template <class Handle>
bool drain(DBusConnection* bus, Handle&& handle) {
    if (bus == nullptr) return false;
    // A timeout of 0 reads and writes what the socket allows now and never waits. The loop below
    // also hands out messages queued during an earlier blocking call, for which the descriptor no
    // longer becomes readable.
    dbus_connection_read_write(bus, 0);
    while (DBusMessage* m = dbus_connection_pop_message(bus)) {
        // libdbus makes this signal up locally when the connection is lost; it does not come over
        // the bus. It is not handed on, and the message is released before the early return.
        const bool gone = dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected");
        if (!gone) handle(m);
        dbus_message_unref(m);
        if (gone) return false;
    }
    return dbus_connection_get_is_connected(bus);
}

}  // namespace

// [SECTION] The session bus and the notification service

SessionBus::SessionBus(NotificationLook look) : look_(std::move(look)) {}

SessionBus::~SessionBus() {
    close(bus_);
}

bool SessionBus::connect(std::string& why) {
    bus_ = open(DBUS_BUS_SESSION, why);
    if (bus_ == nullptr) return false;
    // Subscribe first, ask for the owner second: a change that falls between the two then still
    // arrives as a signal instead of being missed.
    addMatch(bus_, ownerRule(kNotifications));
    addMatch(bus_, std::string("type='signal',interface='") + kNotifications + "',path='" +
                       kNotificationsPath + "'");
    owner_ = ownerOf(bus_, kNotifications);
    return true;
}

int SessionBus::fd() const {
    return descriptorOf(bus_);
}

bool SessionBus::take(Wake& wake) {
    return drain(bus_, [&](DBusMessage* m) {
        // The call has already stored the new owner in owner_, so the next line looks at the state
        // after the change. One service replacing another counts as appeared, not as gone first.
        if (ownerChanged(m, kNotifications, owner_)) {
            (owner_.empty() ? wake.serviceGone : wake.serviceAppeared) = true;
            return;
        }
        if (!fromOwner(m, owner_)) return;
        dbus_uint32_t id = 0;
        if (dbus_message_is_signal(m, kNotifications, "NotificationClosed")) {
            // The reason is read only because the signal carries it as second argument; expiry,
            // dismissal and a close by request all end up in `closed`.
            dbus_uint32_t reason = 0;
            if (dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &reason,
                                      DBUS_TYPE_INVALID)) {
                wake.closed.push_back(id);
            }
        } else if (dbus_message_is_signal(m, kNotifications, "ActionInvoked")) {
            // "default" is the action key that show() gives each notification; other keys are
            // ignored.
            const char* action = nullptr;
            if (dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &action,
                                      DBUS_TYPE_INVALID) &&
                std::strcmp(action, "default") == 0) {
                wake.clicked.push_back(id);
            }
        }
    });
}

NotificationService::Shown SessionBus::show(const shared::Reminder& reminder) {
    Shown out;
    if (bus_ == nullptr) return out;
    DBusMessage* call =
        dbus_message_new_method_call(kNotifications, kNotificationsPath, kNotifications, "Notify");
    if (call == nullptr) {
        out.outcome = Shown::Outcome::Refused;
        out.why = "out of memory";
        return out;
    }
    DBusMessageIter args;
    dbus_message_iter_init_append(call, &args);
    // Zero asks for a new notification instead of replacing one that is shown.
    const dbus_uint32_t replaces = 0;
    const dbus_int32_t timeout = -1;  // as the service's settings have it
    DBusMessageIter actions;
    DBusMessageIter hints;
    // The order is fixed by Notify's signature: name, replaced id, icon, title, body, actions,
    // hints, timeout. Actions go in pairs of key and label. Only the body may hold markup, so only
    // the message is escaped and the title goes as plain text.
    const bool built =
        appendString(&args, look_.appName) &&
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
        appendString(&args, look_.icon) && appendString(&args, valid(reminder.title)) &&
        appendString(&args, escaped(valid(reminder.message))) &&
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
        appendString(&actions, "default") && appendString(&actions, "Open Vantor Chest Workout") &&
        dbus_message_iter_close_container(&args, &actions) &&
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
        appendHint(&hints, "x-vantor-data", valid(reminder.data)) &&
        (look_.desktopEntry.empty() || appendHint(&hints, "desktop-entry", look_.desktopEntry)) &&
        dbus_message_iter_close_container(&args, &hints) &&
        dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
    if (!built) {
        dbus_message_unref(call);
        out.outcome = Shown::Outcome::Refused;
        out.why = "out of memory";
        return out;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus_, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    if (reply == nullptr) {
        // These errors mean that nobody owns the name or that starting the service failed, for
        // instance "org.freedesktop.DBus.Error.Spawn.ServiceNotFound". Anything else, a timeout
        // included, counts as Refused.
        const bool noService = dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
                               dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                               std::string_view(error.name ? error.name : "")
                                   .starts_with("org.freedesktop.DBus.Error.Spawn");
        out.outcome = noService ? Shown::Outcome::NoService : Shown::Outcome::Refused;
        out.why = dbus_error_is_set(&error) ? error.message : "no answer";
        dbus_error_free(&error);
        return out;
    }
    dbus_uint32_t id = 0;
    if (!dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
        out.outcome = Shown::Outcome::Refused;
        out.why = dbus_error_is_set(&error) ? error.message : "an answer of another kind";
        dbus_error_free(&error);
        dbus_message_unref(reply);
        return out;
    }
    // The one who answered is the one whose signals about it count.
    if (const char* sender = dbus_message_get_sender(reply)) owner_ = sender;
    dbus_message_unref(reply);
    out.outcome = Shown::Outcome::Shown;
    // The service uses this id again in its closed and clicked signals, which is how take()
    // reports them.
    out.id = id;
    return out;
}

// [SECTION] The system bus: resumes

SystemBus::~SystemBus() {
    close(bus_);
}

bool SystemBus::connect() {
    // The reason is dropped, since the waiter also runs without this bus; fd() then stays at -1.
    std::string why;
    bus_ = open(DBUS_BUS_SYSTEM, why);
    if (bus_ == nullptr) return false;
    addMatch(bus_, std::string("type='signal',sender='") + kLogin +
                       "',interface='org.freedesktop.login1.Manager',member='PrepareForSleep'");
    addMatch(bus_, ownerRule(kLogin));
    logind_ = ownerOf(bus_, kLogin);
    return true;
}

int SystemBus::fd() const {
    return descriptorOf(bus_);
}

bool SystemBus::take(Wake& wake) {
    return drain(bus_, [&](DBusMessage* m) {
        // A restarted logind only changes whose signals count; it is no reason to wake by itself.
        if (ownerChanged(m, kLogin, logind_)) return;
        dbus_bool_t starting = FALSE;
        // logind sends this signal twice, with true before sleeping and false after waking, so
        // only false sets `resumed`. The argument has to be read before `starting` is tested,
        // which the order of the && chain ensures.
        if (dbus_message_is_signal(m, "org.freedesktop.login1.Manager", "PrepareForSleep") &&
            fromOwner(m, logind_) &&
            dbus_message_get_args(m, nullptr, DBUS_TYPE_BOOLEAN, &starting, DBUS_TYPE_INVALID) &&
            !starting) {
            wake.resumed = true;
        }
    });
}

}  // namespace vantor::waiter
