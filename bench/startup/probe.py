#!/usr/bin/env python3
"""Measures a desktop program on the X display in $DISPLAY, from outside.

  probe.py startup NAME PROGRAM...   start-up time (process start to its window
                                     NAME being mapped, and painted) and peak memory
  probe.py results PROGRAM FILE [N]  time from the file chooser's "ＯＫ" on FILE
                                     to the results window being painted, N rounds
  probe.py close WINDOW              asks the window (an X id) to close

Prints one line of key=value pairs. Windows are found by their caption
(_NET_WM_NAME) among the viewable top-level windows; the program is ended by
asking its main window to close, as a window manager would."""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
c_ulong_p = ctypes.POINTER(ctypes.c_ulong)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, c_ulong_p, c_ulong_p,
                           ctypes.POINTER(c_ulong_p), ctypes.POINTER(ctypes.c_uint)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, c_ulong_p, ctypes.POINTER(ctypes.c_int),
                                   c_ulong_p, c_ulong_p, ctypes.POINTER(ctypes.c_void_p)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]



class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


# A window that goes away between listing and asking must not end the probe.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("probe: cannot open the display")
root = x11.XDefaultRootWindow(display)
NET_WM_NAME = x11.XInternAtom(display, b"_NET_WM_NAME", 0)
UTF8_STRING = x11.XInternAtom(display, b"UTF8_STRING", 0)


def caption(window):
    kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, NET_WM_NAME, 0, 1024, 0, UTF8_STRING, ctypes.byref(kind),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                              ctypes.byref(data)) != 0 or not data.value:
        return ""
    text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
    x11.XFree(data)
    return text


def viewable_windows():
    root_return, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), c_ulong_p(), ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return []
    windows = [children[i] for i in range(count.value)]
    if children:
        x11.XFree(children)
    found = []
    for window in windows:
        attributes = Attributes()
        if x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and attributes.map_state == 2:
            found.append(window)
    return found


def wait_for(name, timeout=20.0, exact=True):
    end = time.perf_counter() + timeout
    while time.perf_counter() < end:
        for window in viewable_windows():
            text = caption(window)
            if text == name or (not exact and name in text):
                return window
        time.sleep(0.0005)
    sys.exit(f"probe: no window {name!r} within {timeout} s")


def painted(window):
    """True once the window shows anything but the black of the bare screen:
    its first paint has reached the display."""
    image = x11.XGetImage(display, window, 2, 2, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return False
    pixel = x11.XGetPixel(image, 0, 0)
    x11.XFree(image)
    return pixel != 0


def wait_painted(window, timeout=20.0):
    end = time.perf_counter() + timeout
    while time.perf_counter() < end:
        if painted(window):
            return
        time.sleep(0.0005)
    sys.exit("probe: the window was never painted")


def close(window):
    event = Event()
    event.client.type = 33
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def finish(process, window):
    close(window)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def press_return():
    """Enter, sent straight to the X server: the moment it leaves is the start
    of the measurement."""
    keycode = x11.XKeysymToKeycode(display, 0xFF0D)  # XK_Return
    start = time.perf_counter()
    xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
    xtst.XTestFakeKeyEvent(display, keycode, 0, 0)
    x11.XFlush(display)
    return start


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def startup(name, program):
    start = time.perf_counter()
    process = subprocess.Popen(program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for(name)
    mapped = time.perf_counter() - start
    wait_painted(window)
    shown = time.perf_counter() - start
    time.sleep(0.5)  # settled: the first paint and whatever follows it
    peak = peak_kib(process.pid)
    finish(process, window)
    print(f"startup_ms={shown * 1000:.1f} mapped_ms={mapped * 1000:.1f} peak_kib={peak}")


def results(program, file_name, rounds):
    folder = os.path.dirname(os.path.abspath(file_name))
    program = os.path.abspath(program)
    process = subprocess.Popen([program], cwd=folder, stdout=subprocess.DEVNULL, stderr=None if os.environ.get("PROBE_STDERR") else subprocess.DEVNULL)
    main = wait_for("衛星FO-29 ＣＷテレメトリ解析 Ver", exact=False)
    time.sleep(0.3)
    xdotool("mousemove", "--window", str(main), "100", "70", "click", "1")  # データファイルの選択
    times = []
    for _ in range(rounds):
        chooser = wait_for("moruvex2 データ加工ファイルの選択")
        time.sleep(0.2)
        xdotool("mousemove", "--window", str(chooser), "300", "320", "click", "1")  # the name box
        xdotool("type", "--delay", "5", os.path.basename(file_name))
        time.sleep(0.2)
        start = press_return()  # "ＯＫ", the default button
        shown = wait_for("moruvex2 ＣＷテレメトリ解析")
        wait_painted(shown)
        times.append((time.perf_counter() - start) * 1000)
        time.sleep(0.2)
        xdotool("mousemove", "--window", str(shown), "20", "20", "key", "Escape")  # "戻る": the chooser again
    chooser = wait_for("moruvex2 データ加工ファイルの選択")
    xdotool("mousemove", "--window", str(chooser), "20", "20", "key", "Escape")
    time.sleep(0.2)
    finish(process, main)
    print("results_ms=" + ",".join(f"{t:.1f}" for t in times))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "startup":
        startup(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "close":
        close(int(sys.argv[2], 0))
    elif len(sys.argv) >= 4 and sys.argv[1] == "results":
        results(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 10)
    else:
        sys.exit(__doc__)
