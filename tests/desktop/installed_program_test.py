#!/usr/bin/python3
"""Installs quorvel into a temporary folder and starts that program on a
private X server (Xvfb) with a session bus of its own. Read from outside
through the accessibility bus (AT-SPI), as a screen reader would:

  - started with an archive, its window titled "Quorvel" lists the archive's
    members, name and size;
  - started with a missing archive, it shows the message box titled
    "quorvel" with the open error; after OK the window is still there, empty
    and running.

Every process it starts (X server, bus, program) is ended before it exits.

  installed_program_test.py BUILD_DIR
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

# Budget for each wait; the whole test stays well under a minute.
WAIT_SECONDS = 15


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def end_group(process):
    """Ends `process` and everything in its process group."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
    # Until the last of the group is gone (the bus's helpers die with it).
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            os.killpg(process.pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.05)


def start_x_server():
    """Starts Xvfb on a free display; returns the process and the display."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
         "-nolisten", "tcp"],
        pass_fds=(write_end,), start_new_session=True,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + WAIT_SECONDS
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip():
        end_group(server)
        fail("the X server did not start")
    return server, ":" + number.decode().strip()


def outer(build_dir):
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "root")
        subprocess.run(["cmake", "--install", build_dir, "--prefix", "/usr"],
                       env=dict(os.environ, DESTDIR=root), check=True,
                       stdout=subprocess.DEVNULL)
        bindir = os.path.join(root, "usr", "bin")
        for program in ("quorvel", "maf"):
            if not os.access(os.path.join(bindir, program), os.X_OK):
                fail(program + " was not installed")

        # An archive of two members, one with a Cyrillic name.
        files = {"notes.txt": b"hello", "фото.bin": b"\x00" * 1234}
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as out:
                out.write(data)
        archive = os.path.join(work, "photos.MAF")
        subprocess.run([os.path.join(bindir, "maf"), "pack", archive] +
                       [os.path.join(work, name) for name in files],
                       check=True, stdout=subprocess.DEVNULL)

        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        server, display = start_x_server()
        session = None
        try:
            # What the program remembers goes to the test's folder, not
            # into the user's configuration.
            env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
                       XDG_CONFIG_HOME=os.path.join(work, "config"), QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       LANG="C.UTF-8")
            env.pop("WAYLAND_DISPLAY", None)
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            session = subprocess.Popen(
                ["dbus-run-session", "--", sys.executable, __file__, "--inner",
                 os.path.join(bindir, "quorvel"), archive,
                 os.path.join(work, "missing.MAF")],
                env=env, start_new_session=True)
            try:
                status = session.wait(timeout=45)
            except subprocess.TimeoutExpired:
                fail("the checks did not finish in time")
            if status != 0:
                sys.exit(status)
        finally:
            if session is not None:
                end_group(session)
            end_group(server)
    print("ok: installed quorvel shows its archive and its open error", flush=True)


# ---------------------------------------------------------------------------
# Inside the private X server and session bus.

def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # the program may be going away
        return []


def walk(node):
    yield node
    for child in children(node):
        if child is not None:
            yield from walk(child)


def application(pyatspi, pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def top_levels(pyatspi, pid, role):
    app = application(pyatspi, pid)
    return [node for node in children(app) if node.getRoleName() == role] if app else []


def list_rows(frame):
    """The texts of the main list's cells, row by row: name and size (of
    its three columns, the last being the folder)."""
    for node in walk(frame):
        if node.getRoleName() in ("tree", "tree table", "table"):
            cells = [c.name for c in children(node) if c.getRoleName() == "table cell"]
            return [tuple(cells[i:i + 2]) for i in range(0, len(cells), 3)]
    return None


def x_window_titles():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                          text=True, check=True).stdout
    titles = []
    for line in tree.splitlines():
        start = line.find('"')
        end = line.find('"', start + 1)
        if start >= 0 and end > start:
            titles.append(line[start + 1:end])
    return titles


def wait_for(what, check):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.2)


def start_program(program, argument):
    return subprocess.Popen([program, argument], start_new_session=True,
                            stderr=subprocess.DEVNULL)


def inner(program, archive, missing):
    import pyatspi  # python3-pyatspi; the program registers on the bus it starts

    pyatspi.Registry.getDesktop(0)

    # Started with an archive: the window, captioned with its name, lists
    # its members.
    running = start_program(program, archive)
    title = os.path.basename(archive) + " \u2014 Quorvel"
    try:
        wait_for('the X window "%s"' % title, lambda: title in x_window_titles())
        expected = [("notes.txt", "5 bytes"), ("фото.bin", "1234 bytes")]
        shown = []

        def listed():
            nonlocal shown
            frames = [f for f in top_levels(pyatspi, running.pid, "frame") if f.name == title]
            shown = list_rows(frames[0]) if frames else None
            return shown == expected

        try:
            wait_for("the archive's members in the list", listed)
        except SystemExit:
            print("the list showed: %r" % (shown,), flush=True)
            raise
        print("ok: window \"%s\" lists %r" % (title, expected), flush=True)
    finally:
        end_group(running)

    # Started with a missing archive: the message box, then a usable window.
    running = start_program(program, missing)
    try:
        wait_for('the X window "quorvel" (the message box)',
                 lambda: "quorvel" in x_window_titles())
        message = 'Cannot open file "%s". No such file or directory.' % missing

        def box():
            for node in top_levels(pyatspi, running.pid, "alert") + \
                    top_levels(pyatspi, running.pid, "dialog"):
                if node.name == "quorvel" and any(
                        n.name == message for n in walk(node)):
                    return node
            return None

        alert = wait_for("the message box with " + message, box)
        print("ok: message box \"quorvel\" says " + message, flush=True)
        ok = [n for n in walk(alert) if n.getRoleName() == "push button"]
        if len(ok) != 1:
            fail("the message box has %d buttons" % len(ok))
        ok[0].queryAction().doAction(0)
        wait_for("the message box to close", lambda: box() is None)

        def empty_window():
            frames = [f for f in top_levels(pyatspi, running.pid, "frame") if f.name == "Quorvel"]
            return frames and list_rows(frames[0]) == []

        wait_for("the empty main window", empty_window)
        if running.poll() is not None:
            fail("the program ended after the message box")
        print("ok: after OK the window is there, empty, and the program runs", flush=True)
    finally:
        end_group(running)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--inner":
        inner(*sys.argv[2:])
    elif len(sys.argv) == 2:
        outer(os.path.abspath(sys.argv[1]))
    else:
        sys.exit(__doc__)
