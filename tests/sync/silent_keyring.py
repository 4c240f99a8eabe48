#!/usr/bin/env python3
"""A Secret Service that does not answer: it takes the name org.freedesktop.secrets on the session
bus, writes one line to LOG for every call it receives ("call INTERFACE.MEMBER"), and replies to
none of them, as a keyring daemon that hangs does. Prints "ready" once it holds the name.

Given PASSWORD_FILE, it wakes up at SIGUSR1: it writes "answering" to LOG, then answers every call
it holds and every later one as a keyring holding one item whose secret is the file's first line
(the "plain" algorithm, the item unlocked; a new item is taken and a deletion done, and neither
changes what it holds), writing "answered INTERFACE.MEMBER" for each. A call that comes to a good
end after that line was still waiting when the signal came.
usage: silent_keyring.py LOG [PASSWORD_FILE]"""
import signal
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
PROPERTIES = "org.freedesktop.DBus.Properties"
COLLECTION = "/org/freedesktop/secrets/collection/login"
ITEM = COLLECTION + "/1"
SESSION = "/org/freedesktop/secrets/session/1"

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
log = open(sys.argv[1], "a", buffering=1)
secret = None
if len(sys.argv) > 2:
    with open(sys.argv[2], "rb") as f:
        secret = f.read().split(b"\n")[0]
held = []
awake = False


def properties(path):
    if path == "/org/freedesktop/secrets":
        return {"Collections": dbus.Array([dbus.ObjectPath(COLLECTION)], signature="o")}
    if path == COLLECTION:
        return {"Items": dbus.Array([dbus.ObjectPath(ITEM)], signature="o"),
                "Label": dbus.String("Login"), "Locked": dbus.Boolean(False)}
    if path == ITEM:
        return {"Label": dbus.String("Vantor Chest Workout sync"), "Locked": dbus.Boolean(False)}
    return {}


def the_secret():
    return dbus.Struct((dbus.ObjectPath(SESSION), dbus.ByteArray(b""), dbus.ByteArray(secret),
                        dbus.String("text/plain")), signature="oayays")


def answer(message):
    """The reply of a keyring holding one unlocked item: (signature, values), or None for an
    error."""
    member = f"{message.get_interface()}.{message.get_member()}"
    args = message.get_args_list()
    path = message.get_path()
    if member == f"{PROPERTIES}.GetAll":
        return "a{sv}", [dbus.Dictionary(properties(path), signature="sv")]
    if member == f"{PROPERTIES}.Get":
        value = properties(path).get(str(args[1]))
        return None if value is None else ("v", [value])
    if member == f"{SERVICE}.OpenSession" and str(args[0]) == "plain":
        return "vo", [dbus.String("", variant_level=1), dbus.ObjectPath(SESSION)]
    if member in (f"{SERVICE}.SearchItems", "org.freedesktop.Secret.Collection.SearchItems"):
        found = dbus.Array([dbus.ObjectPath(ITEM)], signature="o")
        if member.endswith("Collection.SearchItems"):
            return "ao", [found]
        return "aoao", [found, dbus.Array([], signature="o")]
    if member == f"{SERVICE}.ReadAlias":
        return "o", [dbus.ObjectPath(COLLECTION)]
    if member == "org.freedesktop.Secret.Collection.CreateItem":
        return "oo", [dbus.ObjectPath(ITEM), dbus.ObjectPath("/")]
    if member == "org.freedesktop.Secret.Item.Delete":
        return "o", [dbus.ObjectPath("/")]
    if member == f"{SERVICE}.Unlock":
        return "aoo", [dbus.Array(args[0], signature="o"), dbus.ObjectPath("/")]
    if member == f"{SERVICE}.GetSecrets":
        return "a{o(oayays)}", [dbus.Dictionary({dbus.ObjectPath(ITEM): the_secret()},
                                                signature="o(oayays)")]
    if member == "org.freedesktop.Secret.Item.GetSecret":
        return "(oayays)", [the_secret()]
    if member == "org.freedesktop.Secret.Session.Close":
        return "", []
    return None


def reply(message):
    member = f"{message.get_interface()}.{message.get_member()}"
    found = answer(message)
    if found is None:
        # An encrypted session is declined as a keyring without it does: the client then asks
        # for a plain one.
        error = ("NotSupported" if member == f"{SERVICE}.OpenSession" else "UnknownMethod")
        out = dbus.lowlevel.ErrorMessage(message, f"org.freedesktop.DBus.Error.{error}",
                                         f"no {member} here")
    else:
        out = dbus.lowlevel.MethodReturnMessage(message)
        if found[0]:
            out.append(*found[1], signature=found[0])
    bus.send_message(out)
    log.write(f"answered {member}\n")


def hold(_bus, message):
    # Calls come to the well-known name or, from a proxy, to this connection's own name.
    if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    log.write(f"call {message.get_interface()}.{message.get_member()}\n")
    if awake:
        reply(message)
    else:
        held.append(message)  # not replied to, until SIGUSR1 where there is a secret
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


def wake():
    global awake
    if secret is not None and not awake:
        awake = True
        log.write("answering\n")
        for message in held:
            reply(message)
        held.clear()
    return GLib.SOURCE_CONTINUE


bus.add_message_filter(hold)
if bus.request_name("org.freedesktop.secrets") != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("silent_keyring: the name is taken")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, wake)
print("ready", flush=True)
GLib.MainLoop().run()
