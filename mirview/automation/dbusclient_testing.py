# A client of the automation service for the tests: it makes its own object, prints what the
# service sends it, and follows commands on standard input, one a line:
#   connect            SetConnectPoint on its object
#   release            Release its object
#   call NAME ARGS...  a method on its object (integers or strings), its reply printed
#   quit               leave the bus
# Output lines: "object PATH", "server PID", "event ID TEXT", "notice SIZE CODE PREVIOUS NEW",
# "reply ...", "error NAME".
import struct
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
loop = GLib.MainLoop()


def say(*words):
    print(*words, flush=True)


def path_of(block, offset):
    raw = bytes(block[offset:offset + 520])
    text = raw.decode("utf-16-le")
    return text.split("\0", 1)[0]


def on_event(dispid, text):
    say("event", int(dispid), str(text))


def on_data(block):
    size, code = struct.unpack_from("<II", bytes(block), 0)
    if code == 2:
        say("notice", len(block), code, path_of(block, 8), path_of(block, 528))
    else:
        say("notice", len(block), code)


# The first call may start the program: it is given time to come up.
program = bus.get_object("ZEL90.IF", "/ZEL90/IF", introspect=False)
path = program.CreateObject(dbus_interface="ZEL90.IF", timeout=300)
say("object", path)
say("server", bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetConnectionUnixProcessID", "s", ("ZEL90.IF",)))
mine = dbus.Interface(bus.get_object("ZEL90.IF", path), "ZEL90.IF")
bus.add_signal_receiver(on_event, "Event", "ZEL90.IF", None, path)
bus.add_signal_receiver(on_data, "DataChange", "ZEL90.IF", None, path)


def on_line(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    try:
        if words[0] == "connect":
            say("reply", int(mine.SetConnectPoint()))
        elif words[0] == "release":
            mine.Release()
            say("reply released")
        elif words[0] == "call":
            args = [int(w) if w.lstrip("-").isdigit() else w for w in words[2:]]
            result = mine.get_dbus_method(words[1])(*args)
            say("reply", *(result if isinstance(result, tuple) else (result,)))
        elif words[0] == "quit":
            loop.quit()
            return False
    except dbus.DBusException as e:
        say("error", e.get_dbus_name())
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
loop.run()
