# A one-connection client of the automation service for the tests, for what a caller must fetch
# or hear on its own connection:
#   picture ID PAGE FILE   the page's thumbnail, fetched as PNG into FILE; prints "picture N"
#   notice ID MESSAGE      asks to hear of the closing, closes document ID; prints "message M D"
#                          for the message that came (or "no message")
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
program = dbus.Interface(bus.get_object("ZEL90.IF", "/ZEL90/IF", introspect=False), "ZEL90.IF")

if sys.argv[1] == "picture":
    number = int(program.GetPageThumbnail(dbus.Int32(int(sys.argv[2])), dbus.Int16(int(sys.argv[3])), timeout=300))
    png = bytes(program.TakePicture(dbus.Int32(number)))
    with open(sys.argv[4], "wb") as out:
        out.write(png)
    print("picture", number, flush=True)
elif sys.argv[1] == "notice":
    loop = GLib.MainLoop()
    seen = []

    def on_message(message, document):
        seen.append((int(message), int(document)))
        loop.quit()

    bus.add_signal_receiver(on_message, "ClientMessage", "ZEL90.IF", None, "/ZEL90/IF")
    program.AppendClientWnd(dbus.Int32(1), dbus.Int32(int(sys.argv[3])), timeout=300)
    program.CloseDoc(dbus.Int32(int(sys.argv[2])), timeout=300)
    GLib.timeout_add(10000, loop.quit)
    loop.run()
    print(*(("message",) + seen[0]) if seen else ("no message",), flush=True)
