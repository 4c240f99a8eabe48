#!/usr/bin/python3
"""A stand-in for the XDG desktop portal's file dialog on a private session bus, for the window
checks: it owns org.freedesktop.portal.Desktop with the org.freedesktop.portal.FileChooser
interface. Each OpenFile or SaveFile makes its Request object (named from the caller and its
handle_token, as the portal does), answers it with the Response signal a moment later, and
appends one line to LOG, "METHOD<TAB>TITLE<TAB>CURRENT_NAME". The answer is the next line of
ANSWERS: a path (answered as its file:// URI) or "cancel"; with no line left, cancel. It prints
"ready" once it owns the name.

usage: fake_file_portal.py LOG ANSWERS
"""
import sys
import urllib.parse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.closed = False

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.closed = True
        self.remove_from_connection()

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, log, answers):
        super().__init__(bus, PATH)
        self.bus = bus
        self.log = log
        with open(answers, encoding="utf-8") as f:
            self.answers = [line.rstrip("\n") for line in f]
        self.serial = 0

    def ask(self, method, title, options, sender):
        name = str(options.get("current_name", ""))
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(f"{method}\t{title}\t{name}\n")
        token = str(options.get("handle_token", ""))
        if not token:
            self.serial += 1
            token = f"t{self.serial}"
        caller = sender[1:].replace(".", "_")
        path = f"{PATH}/request/{caller}/{token}"
        request = Request(self.bus, path)
        answer = self.answers.pop(0) if self.answers else "cancel"

        def respond():
            if request.closed:
                return False
            if answer == "cancel":
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            else:
                uri = "file://" + urllib.parse.quote(answer)
                request.Response(dbus.UInt32(0), dbus.Dictionary(
                    {"uris": dbus.Array([uri], signature="s")}, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.timeout_add(100, respond)
        return dbus.ObjectPath(path)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        return self.ask("OpenFile", title, options, sender)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        return self.ask("SaveFile", title, options, sender)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    portal = Portal(bus, sys.argv[1], sys.argv[2])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, portal


if __name__ == "__main__":
    main()
