#!/usr/bin/python3
"""A stand-in for the desktop's notification service on a private session bus, for the window's
and the reminder waiter's checks: it owns org.freedesktop.Notifications, answers Notify as a real service does and
appends each notification to LOG as one JSON line (id, app, summary, body, actions, the string
hints). The check plays the person through the method Act(id, action) of the interface
com.example.VantorCheck: "default" clicks the notification (ActionInvoked, then
NotificationClosed), "close" closes it (NotificationClosed). It prints "ready" once it owns the
name.

usage: notification_service.py LOG
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"
CHECK = "com.example.VantorCheck"


class Service(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        line = {
            "id": self.last,
            "app": str(app),
            "icon": str(icon),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(a) for a in actions],
            "hints": {str(k): str(v) for k, v in hints.items() if isinstance(v, dbus.String)},
        }
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(line) + "\n")
        return dbus.UInt32(self.last)

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "Vantor checks", "1", "1.2")

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        self.NotificationClosed(number, dbus.UInt32(3))

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, number, reason):
        pass

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, number, action):
        pass

    @dbus.service.method(CHECK, in_signature="us", out_signature="")
    def Act(self, number, action):
        if action == "default":
            self.ActionInvoked(number, "default")
        self.NotificationClosed(number, dbus.UInt32(2))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    service = Service(bus, sys.argv[1])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
