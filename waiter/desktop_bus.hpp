// The waiter's two buses, over libdbus: the session bus, where the desktop's notification
// service (org.freedesktop.Notifications) shows its reminders and says when one was closed or
// clicked, and the system bus, where logind says that the machine resumed. The waiter sleeps on
// their descriptors with its other wake sources (platform/linux/wake.hpp) and hands what they
// say to its decisions as a Wake. Signals are believed only from their sender: the bus itself
// for a name's new owner, the owner of the notification service's name for its notifications,
// logind for a resume.
#pragma once

#include <cstdint>
#include <string>

#include "waiter/waiter.hpp"

struct DBusConnection;

namespace vantor::waiter {

// How a notification of the waiter looks, besides its reminder's texts.
struct NotificationLook {
    std::string appName = "Vantor Chest Workout";
    std::string icon;          // a file path, or empty
    std::string desktopEntry;  // the app's id, the launcher's name without ".desktop"
};

class SessionBus final : public NotificationService {
  public:
    explicit SessionBus(NotificationLook look);
    ~SessionBus() override;
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Connects to the session bus and listens for the service's owner and its notifications;
    // false (with `why`) when there is no session bus.
    bool connect(std::string& why);
    // The connection's descriptor, to wait on; -1 before connect().
    int fd() const;
    // Takes what has come in (without waiting) into `wake`; false once the bus is gone (the
    // session ended).
    bool take(Wake& wake);

    Shown show(const shared::Reminder& reminder) override;

  private:
    NotificationLook look_;
    DBusConnection* bus_ = nullptr;
    std::string owner_;  // the unique name that serves notifications now, when known
};

// The system bus, for logind's PrepareForSleep: optional, and silent when it is not there.
class SystemBus {
  public:
    SystemBus() = default;
    ~SystemBus();
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    bool connect();
    int fd() const;
    // Takes what has come in into `wake` (resumed); false once the bus is gone.
    bool take(Wake& wake);

  private:
    DBusConnection* bus_ = nullptr;
    std::string logind_;  // logind's unique name
};

}  // namespace vantor::waiter
