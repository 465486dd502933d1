#!/usr/bin/python3
"""Reads what a screen reader gets from a running client over AT-SPI.

  scripts/atspi.py unnamed [APP]     the shown interactive objects without a name
  scripts/atspi.py tree [APP]        the shown tree, focused objects marked
  scripts/atspi.py events [SECONDS]  the events any application sends meanwhile

APP is a part of the application's name ("ostrim" by default). The client must run on the
same session bus with accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "combo box", "slider", "spin button",
    "text", "entry", "password text", "link", "menu item", "page tab", "list item", "tree item", "table cell",
}


def walk(obj, depth, path, unnamed, show):
    if obj is None or depth > 80:
        return
    try:
        role, name, states = obj.get_role_name(), obj.get_name() or "", obj.get_state_set()
    except GLib.Error:
        return
    if not states.contains(Atspi.StateType.SHOWING):
        return
    if role in INTERACTIVE and not name.strip():
        unnamed.append(f"{path} / {role}")
    if show:
        focused = " [focused]" if states.contains(Atspi.StateType.FOCUSED) else ""
        print("  " * depth + f"{role}: {name!r}{focused}")
    for i in range(min(obj.get_child_count(), 500)):
        try:
            child = obj.get_child_at_index(i)
        except GLib.Error:
            continue
        walk(child, depth + 1, f"{path} / {role} {name[:24]!r}", unnamed, show)


def apps(part):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and part in (app.get_name() or ""):
            yield app


def events(seconds):
    def heard(event):
        try:
            what = f"{event.source.get_role_name()} {(event.source.get_name() or '')[:80]!r}"
        except GLib.Error:
            what = "?"
        print(f"{event.type} {event.detail1} {what}", flush=True)

    listener = Atspi.EventListener.new(heard)
    for kind in ("object:state-changed:showing", "object:state-changed:focused", "object:children-changed",
                 "object:property-change:accessible-name", "window:activate"):
        listener.register(kind)
    GLib.timeout_add_seconds(seconds, Atspi.event_quit)
    Atspi.event_main()


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "unnamed"
    if mode == "events":
        events(int(sys.argv[2]) if len(sys.argv) > 2 else 20)
        return
    for app in apps(sys.argv[2] if len(sys.argv) > 2 else "ostrim"):
        unnamed = []
        walk(app, 0, app.get_name(), unnamed, mode == "tree")
        print(f"{app.get_name()}: {len(unnamed)} unnamed")
        for each in unnamed:
            print("  " + each)


if __name__ == "__main__":
    main()
