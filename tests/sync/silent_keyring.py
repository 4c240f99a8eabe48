#!/usr/bin/env python3
"""A Secret Service that never answers: it takes the name org.freedesktop.secrets on the session
bus, writes one line to LOG for every call it receives, and replies to none of them, as a
keyring daemon that hangs does. Prints "ready" once it holds the name.
usage: silent_keyring.py LOG"""
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
log = open(sys.argv[1], "a", buffering=1)


def hold(_bus, message):
    # Calls come to the well-known name or, from a proxy, to this connection's own name.
    if message.get_type() == dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        log.write(f"{message.get_interface()}.{message.get_member()}\n")
        return dbus.lowlevel.HANDLER_RESULT_HANDLED  # never replied to
    return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED


bus.add_message_filter(hold)
if bus.request_name("org.freedesktop.secrets") != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("silent_keyring: the name is taken")
print("ready", flush=True)
GLib.MainLoop().run()
