#!/usr/bin/python3
"""Reads the Tessaly window as a screen reader does, over AT-SPI.

  read_window.py PID X Y SCALE [PAGE_ADDRESS]
Lists the window's accessible tree (role, name, description, text), then
double-clicks the client point X Y with xdotool (an address box: the
information label then shows a copy message) and reports what the label
says after it and which events announced the change. Exit 0 when the label
read its text before and after, and a name or text change was announced.
With PAGE_ADDRESS, then plays a keyboard-only user with xdotool: the
address and Enter, a code typed where the focus went and Enter, then F5;
the label and the focus are read over AT-SPI at each step.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

INSTRUCTIONS_START = "将原下载页面地址填到上面"
COPY_MESSAGE = "已经成功复制普通地址"


def application_of(pid, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application that went away meanwhile
                pass
        time.sleep(0.1)
    return None


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return None


def walk(node, depth, found):
    role = node.getRoleName()
    text = text_of(node)
    line = "  " * depth + f"[{role}] name={node.name!r}"
    if node.description:
        line += f" description={node.description!r}"
    if text is not None and text != node.name:
        line += f" text={text!r}"
    print(line)
    if INSTRUCTIONS_START in (node.name or ""):
        found["info"] = node
    for child in node:
        if child is not None:
            walk(child, depth + 1, found)


def main():
    pid, x, y = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    scale = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    app = application_of(pid, 20 * scale)
    if app is None:
        print("FAIL: the window never appeared on the accessibility bus")
        return 1
    found = {}
    walk(app, 0, found)
    info = found.get("info")
    if info is None:
        print("FAIL: no accessible object is named with the instructions")
        return 1
    before = text_of(info)
    print(f"information label before: name={info.name!r} text={before!r}")
    ok = before is not None and INSTRUCTIONS_START in before

    heard = []
    loop = GLib.MainLoop()

    def on_event(event):
        if event.source == info or COPY_MESSAGE in str(event.any_data):
            heard.append((event.type, event.any_data))
            if any(COPY_MESSAGE in str(data) for _, data in heard):
                GLib.idle_add(loop.quit)

    kinds = ["object:property-change:accessible-name", "object:text-changed"]
    for kind in kinds:
        pyatspi.Registry.registerEventListener(on_event, kind)
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                             "--name", "^Tessaly1"], capture_output=True, text=True)
    window = window.stdout.split()[0] if window.stdout.split() else ""
    if not window:
        print("FAIL: xdotool finds no window")
        return 1
    subprocess.run(["xdotool", "mousemove", "--window", window, x, y,
                    "click", "--repeat", "2", "--delay", "60", "1"], check=True)
    GLib.timeout_add_seconds(15 * scale, loop.quit)
    loop.run()
    for kind in kinds:
        pyatspi.Registry.deregisterEventListener(on_event, kind)

    after = text_of(info)
    print(f"information label after: name={info.name!r} text={after!r}")
    for kind, data in heard:
        print(f"announced: {kind} {data!r}")
    ok = ok and after is not None and after.startswith(COPY_MESSAGE) and info.name == after
    ok = ok and any(COPY_MESSAGE in str(data) for _, data in heard)
    if not ok:
        print("FAIL: the label's text or its change did not reach AT-SPI")
        return 1
    if len(sys.argv) > 5 and not keyboard_alone(app, info, window, sys.argv[5], scale):
        return 1
    return 0


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def await_sign(condition, limit):
    deadline = time.monotonic() + limit
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        if condition():
            return True
        time.sleep(0.05)
    return False


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def keyboard_alone(app, info, window, page_address, scale):
    page = find(app, "text", "原下载页面地址")
    captcha = find(app, "text", "输入验证码")
    if page is None or captcha is None:
        print("FAIL: the page box or the captcha box is not in the tree")
        return False
    xdo = ["xdotool"]
    # The page box's middle, to give the window and the box the keyboard.
    subprocess.run(xdo + ["mousemove", "--window", window, "284", "31", "click", "1"], check=True)
    if not await_sign(lambda: focused(page), 10 * scale):
        print("FAIL: the page box never took the focus")
        return False
    # Read before Enter: the captcha step may end before a read after it.
    instructions = text_of(info)
    subprocess.run(xdo + ["type", "--delay", "5", page_address], check=True)
    subprocess.run(xdo + ["key", "Return"], check=True)
    if not await_sign(lambda: focused(captcha) and text_of(info) != instructions, 20 * scale):
        print(f"FAIL: after Enter in the page box: label {text_of(info)!r}, "
              f"captcha box focused: {focused(captcha)}")
        return False
    print(f"Enter in the page box: the label reads {text_of(info)!r}; the focus is in the captcha box")
    subprocess.run(xdo + ["type", "--delay", "5", "zzzz"], check=True)
    subprocess.run(xdo + ["key", "Return"], check=True)
    if not await_sign(lambda: "验证码输入错误" in (text_of(info) or ""), 20 * scale):
        print(f"FAIL: a wrong code and Enter: the label reads {text_of(info)!r}")
        return False
    print(f"a wrong code typed and Enter: the label reads {text_of(info)!r}")
    typed = text_of(captcha)
    subprocess.run(xdo + ["key", "F5"], check=True)
    if not await_sign(lambda: text_of(captcha) == "" and focused(captcha), 20 * scale):
        print(f"FAIL: F5: the captcha box holds {text_of(captcha)!r}")
        return False
    print(f"F5: a new captcha; the captcha box went from {typed!r} to empty and keeps the focus")
    return True


if __name__ == "__main__":
    sys.exit(main())
