"""Checks what AT-SPI tells of the window, then drives it by keys alone.

Run by accessibility_e2e.sh inside a private session bus, in a folder with
word.txt, with DISPLAY set. Prints one line a check and, at the end, what a
screen reader hears of each control.
"""

import os
import subprocess
import sys
import time

import pyatspi

program = sys.argv[1]
passed = failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print("ok   - " + what)
    else:
        failed += 1
        print("FAIL - " + what)
    return ok


def poll(seconds, probe):
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.1)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=False)
    time.sleep(0.3)


def walk(node, depth=0):
    yield node, depth
    role = node.getRoleName()
    if role == "table":  # its cells are many; the header is what counts here
        for i in range(min(node.childCount, 3)):
            yield node.getChildAtIndex(i), depth + 1
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(app, role, name=None):
    for node, _ in walk(app):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "glossik" and app.childCount > 0:
            return app
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def clipboard():
    out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                         check=False)
    return out.stdout.decode("utf-8", "replace")


# The registry first, so that the window finds the bus when it starts.
pyatspi.Registry.getDesktop(0).childCount
window = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    app = poll(15, application)
    if not check(app is not None, "the window is on the accessibility bus"):
        sys.exit(1)

    expected = [
        ("frame", "用語検索", ""),
        ("text", "検索文字列", ""),
        ("push button", "検索", "検索する"),
        ("push button", "検索モード：正規検索", "前方検索に変更"),
        ("push button", "用語ファイルを開く", "用語ファイルを開きます。"),
        ("push button", "最小化", "最小化"),
        ("push button", "閉じる", "閉じる"),
        ("table", "検索結果", ""),
        ("status bar", "状態", ""),
        ("label", "検索文字列を入力して下さい。", ""),
    ]
    for role, name, description in expected:
        node = find(app, role, name)
        check(node is not None and node.description == description,
              f"{role} \"{name}\" described as \"{description}\"")
    table = find(app, "table", "検索結果").queryTable()
    check([table.getColumnDescription(i) for i in range(table.nColumns)] == ["原語", "訳語"],
          "the results name their columns 原語 and 訳語")
    check(all(n.name for n, _ in walk(app) if n.getRoleName() in ("push button", "text")),
          "no button or text field without a name")

    print("What a screen reader hears, control by control:")
    for node, depth in walk(app):
        states = node.getState()
        if node.name or node.description:
            shown = "" if states.contains(pyatspi.STATE_SHOWING) else " (not shown)"
            print("  " * (depth + 1) + f"{node.getRoleName()}: {node.name}"
                  + (f" — {node.description}" if node.description else "") + shown)

    # By the keyboard alone, from the first focus in the search box.
    wid = subprocess.run(["xdotool", "search", "--sync", "--name", "用語検索"],
                         capture_output=True, text=True, check=False).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)
    box = find(app, "text", "検索文字列")
    check(poll(5, lambda: box.getState().contains(pyatspi.STATE_FOCUSED)),
          "the search box has the focus at the start")
    subprocess.run(["xdotool", "type", "--delay", "40", "alpha"], check=False)
    key("Return")
    status = poll(5, lambda: find(app, "label", "2件検索されました。"))
    check(status is not None, "Enter searches; the status says 2件検索されました。")

    key("ctrl+shift+c")
    check(poll(3, lambda: clipboard() == "first target"),
          f"Ctrl+Shift+C in the box copies the target of the selected row ({clipboard()!r})")
    key("Tab")
    grid = find(app, "table", "検索結果")
    check(poll(3, lambda: grid.getState().contains(pyatspi.STATE_FOCUSED)),
          "Tab goes to the results")
    key("Down", "ctrl+shift+s")
    check(poll(3, lambda: clipboard() == "alphabet"),
          f"Down, Ctrl+Shift+S copies the next row's source ({clipboard()!r})")
    key("Tab")
    check(poll(3, lambda: box.getState().contains(pyatspi.STATE_FOCUSED)),
          "Tab comes back to the box")

    key("ctrl+m")
    check(poll(3, lambda: find(app, "push button", "検索モード：前方検索")) is not None,
          "Ctrl+M switches to prefix search, and the mode button says so")
    key("ctrl+m")
    check(poll(3, lambda: find(app, "push button", "検索モード：正規検索")) is not None,
          "Ctrl+M again brings back regular search")

    key("Escape")
    check(poll(3, lambda: text_of(box) == ""), "Esc empties the box")
    key("Up")
    check(poll(3, lambda: text_of(box) == "alpha"), "Up brings back the last search")

    # Qt keeps its popup menus out of the tree (a reader follows them by
    # their focus); that Q closes the window shows the menu was open, since
    # in the box it would only be typed.
    key("shift+F10")
    key("q")
    check(poll(10, lambda: window.poll() is not None),
          "Shift+F10 opens the context menu, and Q in it closes the window")
    ini = os.path.join(os.environ["XDG_CONFIG_HOME"], "mivo", "glossik.ini")
    check(os.path.exists(ini), "the close wrote the settings")
    history = os.path.join(os.environ["XDG_STATE_HOME"], "glossik", "history")
    check(open(history, encoding="utf-8").read() == "alpha\n", "the history holds the search")
finally:
    if window.poll() is None:
        window.kill()
        window.wait()

print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
