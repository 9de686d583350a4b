#!/usr/bin/python3
# Claims the Secret Service's name on the session bus and never answers a call: what a keyring
# waiting on an unlock prompt nobody sees looks like to its clients.
import sys
import time

import dbus

bus = dbus.SessionBus()
if bus.request_name("org.freedesktop.secrets",
                    dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("org.freedesktop.secrets is taken")
print("ready", flush=True)
# No main loop: calls queue up unanswered.
while True:
    time.sleep(3600)
