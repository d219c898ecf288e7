"""What the desktop tests share: the program started in the session that
session.sh made, its windows found and typed into with xdotool, and the
accessibility tree read with pyatspi, as a screen reader reads it."""
import os
import subprocess
import sys
import time

failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def finish():
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        sys.exit(1)
    print("passed")


def scratch(name):
    return os.path.join(os.environ["BRISKLET_TEST_SCRATCH"], name)


def wait_for_or_none(check, seconds=60):
    """check's first true value within seconds, else None."""
    end = time.time() + seconds
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    return None


def wait_for(what, check, seconds=60):
    value = wait_for_or_none(check, seconds)
    if value is None:
        raise SystemExit("FAIL: gave up waiting for " + what)
    return value


def window_named(title, seconds=60):
    """The X window whose title is title, once it is shown."""
    def find():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                             capture_output=True, text=True).stdout.split()
        return out[-1] if out else None
    found = wait_for_or_none(find, seconds)
    if found is None:
        raise SystemExit("FAIL: gave up waiting for the window %s; shown instead: %s"
                         % (title, ", ".join(shown_window_names()) or "nothing"))
    return found


def shown_window_names():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                         capture_output=True, text=True).stdout.split()
    names = (subprocess.run(["xdotool", "getwindowname", i], capture_output=True,
                            text=True).stdout.strip() for i in ids)
    return sorted({"'%s'" % name for name in names if name})


def window_gone(title, seconds=60):
    def gone():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                              capture_output=True, text=True).stdout.strip() == ""
    wait_for("the window %s to close" % title, gone, seconds)


def focus(window):
    # No window manager here: the keyboard goes to the window given the focus.
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    time.sleep(0.2)


def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--delay", "60", name], check=True)
        time.sleep(0.15)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    time.sleep(0.2)


def start(*command):
    return subprocess.Popen(list(command))


def atspi_application(name, seconds=60):
    import pyatspi

    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        return None
    return wait_for("the application %s on the accessibility bus" % name, find, seconds)


# The roles of what a user reads or works: each needs a name.
def control_roles():
    import pyatspi
    return {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_SLIDER,
            pyatspi.ROLE_LABEL, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT,
            pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_IMAGE,
            pyatspi.ROLE_STATUS_BAR, pyatspi.ROLE_ENTRY, pyatspi.ROLE_STATIC}


def showing_controls(node, path=""):
    """(path, role, name) of each control shown under node."""
    import pyatspi
    found = []
    for i in range(node.childCount):
        child = node[i]
        if child is None:
            continue
        where = "%s/%d:%s" % (path, i, child.getRoleName())
        if not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if child.getRole() in control_roles():
            found.append((where, child.getRoleName(), child.name))
        # A combo box's list and a spin box's parts are not read on their own.
        if child.getRole() not in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON):
            found.extend(showing_controls(child, where))
    return found


def top_window(app, title, seconds=60):
    def find():
        for i in range(app.childCount):
            if app[i] is not None and app[i].name == title:
                return app[i]
        return None
    return wait_for("the accessible window " + title, find, seconds)


def wait_until_taking_keys(app_name, title, seconds=60):
    """Waits until Qt has taken the window as its active one: X hands keys to
    the window that has the focus at once, but Qt runs a window's shortcuts
    only once it has made the window active, and drops them before."""
    import pyatspi
    window = top_window(atspi_application(app_name, seconds), title, seconds)
    wait_for("the window %s to be active" % title,
             lambda: window.getState().contains(pyatspi.STATE_ACTIVE), seconds)


def expect_every_control_named(app, title, at_least):
    window = top_window(app, title)
    controls = showing_controls(window)
    print("%s: %s" % (title, ", ".join("%s %r" % (role, name) for _, role, name in controls)))
    if len(controls) < at_least:
        fail("%s: %d controls read, expected at least %d" % (title, len(controls), at_least))
    for where, role, name in controls:
        if not name:
            fail("%s: the %s at %s has no name" % (title, role, where))
    return controls


def names_announced(drive):
    """(role, name) of each name change a screen reader hears while drive runs."""
    import threading

    import pyatspi
    heard = []

    def on_change(event):
        if event.source is not None:
            heard.append((event.source.getRoleName(), event.source.name))

    def run():
        try:
            drive()
        finally:
            pyatspi.Registry.stop()
    pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-name")
    threading.Thread(target=run).start()
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_change, "object:property-change:accessible-name")
    return heard
