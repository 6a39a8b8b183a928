"""The checks every browser engine's suite runs on the page: the first
frame's pixels and those after each key, exactly the native reference's
(page_reference); which keys are kept from the browser and which pass; a
lone Alt that leaves the keyboard to the page; quit and restart; the
focus, which Tab and F6 take to the browser and Tab brings back; the
mouse's wheel and clicks; the page's content policy. An engine's suite
supplies the browser and how a real key and a real mouse reach it."""

import argparse
import base64
import hashlib
import json
import pathlib
import re
import subprocess
import sys
import time

from devtools import read_ppm
from lifetime import remove_folder, scratch_folder

ARGS = None


class Key:
    """A key as xdotool names it and as DevTools dispatches it."""

    def __init__(self, xdotool, key, code, virtual_key, modifiers=0,
                 text=None):
        self.xdotool = xdotool
        self.cdp = dict(key=key, code=code, virtual_key=virtual_key,
                        modifiers=modifiers)
        if text is not None:
            self.cdp["text"] = text
        self.code = code
        self.event = dict(key=key, code=code, altKey=bool(modifiers & 1),
                          ctrlKey=bool(modifiers & 2),
                          metaKey=bool(modifiers & 4),
                          shiftKey=bool(modifiers & 8))


def letter(c, modifiers=0, xdotool=None):
    shown = c.upper() if modifiers & 8 else c
    return Key(xdotool or c, shown, f"Key{c.upper()}", ord(c.upper()),
               modifiers, None if modifiers & 3 else shown)


DOWN = Key("Down", "ArrowDown", "ArrowDown", 40)
UP = Key("Up", "ArrowUp", "ArrowUp", 38)
PAGE_DOWN = Key("Next", "PageDown", "PageDown", 34)
ENTER = Key("Return", "Enter", "Enter", 13, text="\r")
TAB = Key("Tab", "Tab", "Tab", 9)
SHIFT_TAB = Key("shift+Tab", "Tab", "Tab", 9, 8)
F6 = Key("F6", "F6", "F6", 117)
SPACE = Key("space", " ", "Space", 32, text=" ")
ALT = Key("Alt_L", "Alt", "AltLeft", 18, modifiers=1)

# Each step: a key, and the PC key code the viewer gets for it (what
# page_reference is given). Those that change nothing on the screen put
# nothing on the canvas.
STEPS = [
    ("Down", DOWN, "0050"),
    ("Up", UP, "0048"),
    ("d", letter("d"), "64"),
    ("d again", letter("d"), "64"),
    ("u", letter("u"), "75"),
    ("e", letter("e"), "65"),
    ("Down at the end", DOWN, "0050"),
    ("h", letter("h"), "68"),
    ("Alt+F9", Key("alt+F9", "F9", "F9", 120, 1), "0070"),
    ("F10", Key("F10", "F10", "F10", 121), "0044"),
    ("Ctrl+F8", Key("ctrl+F8", "F8", "F8", 119, 2), "0065"),
    ("Shift+F2", Key("shift+F2", "F2", "F2", 113, 8), "0055"),
    ("Alt+F1", Key("alt+F1", "F1", "F1", 112, 1), "0068"),
    ("F10 again", Key("F10", "F10", "F10", 121), "0044"),
    ("Ctrl+End", Key("ctrl+End", "End", "End", 35, 2), "0075"),
    ("Home changes nothing", Key("Home", "Home", "Home", 36), "0047"),
    ("x changes nothing", letter("x"), "78"),
    ("Page Up changes nothing", Key("Prior", "PageUp", "PageUp", 33),
     "0049"),
    ("keypad 2, Num Lock off", Key("KP_Down", "ArrowDown", "Numpad2", 40),
     "0050"),
]

# The browser's own shortcuts (browser_shortcuts.hpp): each passes to the
# browser, and the viewer, which ignores it, gets it too.
SHORTCUTS = [
    ("reload", Key("F5", "F5", "F5", 116)),
    ("reload", letter("r", 2, "ctrl+r")),
    ("reload, not cached", letter("r", 2 | 8, "ctrl+shift+r")),
    ("zoom in", Key("ctrl+plus", "+", "Equal", 187, 2 | 8)),
    ("zoom in", Key("ctrl+equal", "=", "Equal", 187, 2)),
    ("zoom out", Key("ctrl+minus", "-", "Minus", 189, 2)),
    ("zoom back", Key("ctrl+0", "0", "Digit0", 48, 2)),
    ("full screen", Key("F11", "F11", "F11", 122)),
    ("developer tools", Key("F12", "F12", "F12", 123)),
    ("developer tools", letter("i", 2 | 8, "ctrl+shift+i")),
    ("console", letter("j", 2 | 8, "ctrl+shift+j")),
    ("inspect", letter("c", 2 | 8, "ctrl+shift+c")),
    ("copy", letter("c", 2, "ctrl+c")),
    ("find", letter("f", 2, "ctrl+f")),
    ("address bar", letter("l", 2, "ctrl+l")),
    ("address bar", letter("d", 1, "alt+d")),
    ("print", letter("p", 2, "ctrl+p")),
    ("next in the focus", TAB),
    ("back in the focus", SHIFT_TAB),
    ("the browser's bars", F6),
    ("the browser's bars, back", Key("shift+F6", "F6", "F6", 117, 8)),
]
# Keys the viewer takes that a browser would act on: kept from it.
KEPT = [
    ("Alt+F (the File menu)", letter("f", 1, "alt+f")),
    ("Space (scrolling)", SPACE),
    ("Ctrl+S (save)", letter("s", 2, "ctrl+s")),
    ("Ctrl+U (view source)", letter("u", 2, "ctrl+u")),
    ("/ (quick find)", Key("slash", "/", "Slash", 191, text="/")),
    ("Ctrl+I (page information)", letter("i", 2, "ctrl+i")),
]

MODIFIERS = ("Shift", "Control", "Alt", "Meta", "OS")

# Counts, in the page, what it puts on its canvas and which key presses
# it kept from the browser; installed once the page is there, behind the
# page's own listeners.
PROBE = """
if (!window.probe) {
  window.probe = {puts: 0, keys: []};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    probe.puts++;
  };
  addEventListener('keydown', e => probe.keys.push([e.code, e.defaultPrevented]));
}
"""

CANVAS = """
const c = document.getElementById('screen');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const parts = [];
for (let y = 0; y < c.height; ++y) {
  let row = '';
  for (let i = y * c.width * 4; i < (y + 1) * c.width * 4; i += 4)
    row += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  parts.push(row);
}
return [c.width, c.height, btoa(parts.join(''))];
"""

# Each wheel event's mode, delta and Ctrl, and whether the page kept it
# from the browser (behind the page's own listener).
WHEEL_PROBE = """
if (!window.wheels) {
  window.wheels = [];
  addEventListener('wheel', e => wheels.push(
      [e.deltaMode, e.deltaY, e.ctrlKey, e.defaultPrevented]));
}
"""

# What the page's policy refuses, tried in the page: a script and a style
# of its own, and a request to the network. Each refusal is reported.
POLICY_REFUSES = """
return (async () => {
  const refused = [];
  addEventListener('securitypolicyviolation',
                   e => refused.push(e.effectiveDirective));
  const script = document.createElement('script');
  script.textContent = 'window.injected = true';
  document.head.appendChild(script);
  const style = document.createElement('style');
  style.textContent = 'body { border-top: 7px solid red }';
  document.head.appendChild(style);
  let fetched = 'fetched';
  try {
    await fetch('http://127.0.0.1:9/');
  } catch (e) {
    fetched = 'refused';
  }
  await new Promise(resolve => {
    const wait = () => refused.length >= 3 ? resolve() : setTimeout(wait, 10);
    wait();
  });
  return [!!window.injected, getComputedStyle(document.body).borderTopWidth,
          fetched, refused.sort()];
})();
"""

# The first frame is there once the reading layer, filled by the same
# call that puts the frame, holds the title.
FIRST_FRAME = ("return !!window.zelvorandPage && "
               "document.getElementById('text').textContent"
               ".includes('ZELVORAND TEXT VIEWER')")

# The reading layer's rows in the order they are laid out: the letter's
# rows inside it, in place.
READING_LAYER = """
const rows = [];
for (const child of document.getElementById('text').children) {
  if (child.getAttribute('role') === 'document') {
    for (const row of child.children) rows.push(row.textContent);
  } else {
    rows.push(child.textContent);
  }
}
return rows;
"""

# A turn of the page's event loop: whatever a key set off has run.
SETTLE = """
return new Promise(resolve => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve(true);
  channel.port2.postMessage(0);
});
"""


def references(keys, size=None):
    """The native rasters: 0.ppm, 1.ppm, ... and end.ppm; reduced to size
    (width, height) if given, as the page reduces them for a display with
    fewer pixels."""
    folder = scratch_folder("zelvorand-reference-")
    scaled = [f"--size={size[0]}x{size[1]}"] if size else []
    subprocess.run([ARGS.reference, *scaled, folder, *keys], check=True)
    return pathlib.Path(folder)


def policy_of(html):
    """The page's Content-Security-Policy, directive by directive."""
    content = re.search(r'http-equiv="Content-Security-Policy" '
                        r'content="([^"]*)"', html).group(1)
    return {name: sources for name, *sources in
            (part.split() for part in content.split(";") if part.strip())}


def hashes_of(html, element):
    return ["'sha256-" + base64.b64encode(hashlib.sha256(
        text.encode()).digest()).decode() + "'" for text in re.findall(
            f"<{element}>(.*?)</{element}>", html, re.DOTALL)]


class PageChecks:
    """Mixed into an engine's unittest.TestCase, which starts the browser
    in setUp and supplies js(script, *args) to run a function body in the
    page (awaiting a promise it returns), navigate(url), screenshot() of
    the page's viewport (a devtools.Image), press(key) as a real keyboard
    would, and the mouse as a real one would, at a point of
    the page in CSS pixels: mouse_move(x, y), click(x, y, count) (a double
    click with count 2), drag(start, end) with the left button, and
    wheel_notch(x, y, down, ctrl), one notch of its wheel with Ctrl held
    or not. assert_zoomed(width, wheels) checks that the browser zoomed
    for a notch with Ctrl; leave_and_come_back() that Tab, Shift+Tab and
    F6 take the focus from the screen to the browser's own bars and back,
    where the engine has them."""

    def url(self):
        return pathlib.Path(ARGS.page).resolve().as_uri()

    def box(self, selector):
        return json.loads(self.js(
            f"return JSON.stringify(document.querySelector('{selector}')"
            ".getBoundingClientRect())"))

    def cell_point(self, row, col):
        """The middle of a cell of the screen."""
        box = self.box("#screen")
        return (box["x"] + (col - 0.5) * box["width"] / 80,
                box["y"] + (row - 0.5) * box["height"] / 25)

    def open_page(self):
        self.navigate(self.url())
        self.wait_for(FIRST_FRAME)
        self.js(PROBE)

    def wait_for(self, script, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.js(script)
            except Exception:
                value = None  # the page is being replaced
            if value:
                return value
            time.sleep(0.02)
        self.fail(f"timed out waiting for: {script}")

    def settle(self):
        self.js(SETTLE)

    def assert_shows(self, reference):
        """Every pixel of the screen in the page's screenshot, sampled at
        the centre of the block of device pixels it is shown as, is the
        reference's."""
        want = read_ppm(reference)
        shot = self.screenshot()
        box = self.box("#screen")
        sx, sy = box["width"] / want.width, box["height"] / want.height
        wrong = []
        for y in range(want.height):
            row = int(box["y"] + (y + 0.5) * sy)
            for x in range(want.width):
                got = shot.at(int(box["x"] + (x + 0.5) * sx), row)
                if got != want.at(x, y):
                    wrong.append((x, y, got, want.at(x, y)))
        self.assertEqual(wrong[:5], [], f"{len(wrong)} pixels differ from "
                         f"{reference.name}")

    def canvas(self):
        width, height, data = self.js(CANVAS)
        return width, height, base64.b64decode(data)

    def assert_canvas(self, reference):
        want = read_ppm(reference)
        width, height, rgb = self.canvas()
        self.assertEqual((width, height), (want.width, want.height))
        if rgb != want.rgb:
            wrong = sum(1 for i in range(0, len(rgb), 3)
                        if rgb[i:i + 3] != want.rgb[i:i + 3])
            self.fail(f"{wrong} pixels of the canvas differ from "
                      f"{reference.name}")

    def assert_reading_layer(self, reference, timeout=10):
        """The reading layer's rows, in the order the page lays them out,
        are the screen's rows as text. The indicator, a live region, is
        told once the keys pause: its text may come a moment after the
        frame, so the layer is read until it is whole or the time is up."""
        want = reference.read_text(encoding="utf-8").split("\n")
        deadline = time.monotonic() + timeout
        while True:
            shown = self.js(READING_LAYER)
            if shown == want[:len(shown)] or time.monotonic() > deadline:
                break
            time.sleep(0.02)
        self.assertEqual(shown, want[:len(shown)],
                         f"the reading layer against {reference.name}")

    def key_and_frame(self, key, changes):
        puts = self.js("return probe.puts")
        self.press(key)
        if changes:
            self.wait_for(f"return probe.puts > {puts}")
        else:
            self.settle()
            self.assertEqual(self.js("return probe.puts"), puts,
                             "a key that changes nothing put a frame")

    def kept(self):
        """The key presses since the last call, as [code, kept from the
        browser]; not the modifiers' own presses, which a real keyboard
        sends as well and the page leaves to the browser."""
        return [key for key in self.js("return probe.keys.splice(0)")
                if not key[0].startswith(MODIFIERS)]

    def test_every_frame_exactly_then_quit_and_restart(self):
        reference = references([pc for _, _, pc in STEPS] + ["0051"])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        self.assert_canvas(reference / "0.ppm")
        self.assert_reading_layer(reference / "0.txt")
        previous = reference / "0.ppm"
        for number, (name, key, _) in enumerate(STEPS, start=1):
            with self.subTest(name):
                shown = reference / f"{number}.ppm"
                changes = shown.read_bytes() != previous.read_bytes()
                self.key_and_frame(key, changes)
                self.assert_canvas(shown)
                self.assert_reading_layer(reference / f"{number}.txt")
                previous = shown
                self.assertEqual(self.kept(), [[key.code, True]])

        self.press(PAGE_DOWN)
        self.wait_for("return !document.getElementById('ended').hidden")
        self.assert_canvas(reference / "end.ppm")
        # Keys are the browser's again; Enter and Space start it again
        # wherever the focus is.
        self.kept()
        self.press(DOWN)
        self.settle()
        self.assertEqual(self.kept(), [["ArrowDown", False]])
        for key in (ENTER, SPACE):
            with self.subTest(f"{key.code} restarts"):
                self.js("window.before = true; document.activeElement.blur()")
                self.press(key)
                self.wait_for("return !window.before")
                self.wait_for(FIRST_FRAME)
                self.js(PROBE)
                self.press(PAGE_DOWN)
                self.wait_for(
                    "return !document.getElementById('ended').hidden")

    def test_the_browsers_shortcuts_pass_and_the_viewers_keys_do_not(self):
        reference = references(["0050"])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        for name, key in SHORTCUTS:
            with self.subTest(f"{name}: {key.xdotool}"):
                self.assertEqual(self.shortcut_passes(key), True)
        for name, key in KEPT:
            with self.subTest(name):
                self.assertEqual(self.shortcut_passes(key), False)
        # All of them changed nothing: the viewer still shows line 1, and
        # the next key moves it one line.
        self.key_and_frame(DOWN, True)
        self.assert_canvas(reference / "1.ppm")

    def shortcut_passes(self, key):
        """Whether the page lets the browser act on the key. Synthetic
        events, which the browser itself ignores: a real reload, zoom or
        print dialogue would end the test (see test_reload_and_zoom)."""
        return self.js(
            "return window.dispatchEvent(new KeyboardEvent('keydown', "
            "Object.assign({bubbles: true, cancelable: true}, "
            "arguments[0])))", key.event)

    def test_alt_and_f10_leave_the_keyboard_to_the_page(self):
        """A lone Alt, Alt with a letter and F10 each open Firefox's menus
        when a page lets them; the next key would go there."""
        steps = [(ALT, None), (DOWN, "0050"),
                 (letter("f", 1, "alt+f"), "0021"), (DOWN, "0050"),
                 (Key("F10", "F10", "F10", 121), "0044"), (DOWN, "0050"),
                 (ALT, None), (DOWN, "0050")]
        reference = references(reference_keys(steps))
        self.addCleanup(remove_folder, reference)
        self.open_page()
        for key, pc in steps:
            if pc is None:
                self.press(key)
            else:
                self.key_and_frame(key, pc != "0021")
        self.assert_canvas(reference / f"{len(reference_keys(steps))}.ppm")


    def test_the_page_runs_its_own_code_and_nothing_else(self):
        html = pathlib.Path(ARGS.page).read_text(encoding="utf-8")
        policy = policy_of(html)
        self.assertEqual(policy.pop("default-src"), ["'none'"])
        self.assertEqual(sorted(policy.pop("script-src")),
                         sorted(hashes_of(html, "script") +
                                ["'wasm-unsafe-eval'"]))
        self.assertEqual(policy.pop("style-src"), hashes_of(html, "style"))
        # The program's bytes, in the page, from where the runtime reads
        # them.
        self.assertEqual(policy.pop("connect-src"), ["data:"])
        self.assertEqual(policy, {"base-uri": ["'none'"],
                                  "form-action": ["'none'"]})
        # Under it the page runs: its scripts, its style, its WebAssembly.
        self.open_page()
        self.assertEqual(self.js(
            "return getComputedStyle(document.body).backgroundColor"),
            "rgb(0, 0, 0)")
        self.assertEqual(self.js(POLICY_REFUSES), [
            False, "0px", "refused",
            ["connect-src", "script-src-elem", "style-src-elem"]])

    def test_tab_takes_the_focus_to_the_screen_and_on_to_the_browser(self):
        reference = references(["0050"])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        self.press(TAB)
        self.wait_for("return document.activeElement === "
                      "document.getElementById('display')")
        # A ring says so, and the keys reach the viewer.
        self.assertEqual(self.js(
            "const screen = document.getElementById('display');"
            "return [screen.matches(':focus-visible'),"
            "        getComputedStyle(screen).outlineStyle]"),
            [True, "solid"])
        self.key_and_frame(DOWN, True)
        self.assert_canvas(reference / "1.ppm")
        self.assertEqual(self.kept(), [["Tab", False], ["ArrowDown", True]])
        self.leave_and_come_back()

    def test_a_click_on_a_label_types_its_key_and_the_pointer_says_so(self):
        reference = references(["65", "75"])
        self.addCleanup(remove_folder, reference)
        self.open_page()

        # Over a label the pointer says that it can be clicked; over the
        # letter and between labels, that there is text. Each is a change
        # from the one before.
        for name, row, col, cursor in [
                ("<End>", 23, 24, "pointer"), ("the letter", 10, 40, "text"),
                ("<Quit>", 23, 6, "pointer"),
                ("between labels", 23, 11, "text")]:
            with self.subTest(f"the pointer over {name}"):
                x, y = self.cell_point(row, col)
                self.mouse_move(x, y)
                self.wait_for(
                    f"return getComputedStyle(document.elementFromPoint("
                    f"{x}, {y})).cursor === '{cursor}'", timeout=5)
        puts = self.js("return probe.puts")
        # A drag over the legend selects it and types nothing; nor does a
        # click between its labels.
        self.drag(self.cell_point(23, 3), self.cell_point(23, 30))
        self.wait_for("return getSelection().toString().includes('Quit')")
        self.click(*self.cell_point(23, 11))
        self.settle()
        self.assertEqual(self.js("return probe.puts"), puts)
        # A click on <End> types e; a double click on <Up page> types u once.
        for name, col, count, shown in [("<End>", 24, 1, "1.ppm"),
                                        ("<Up page>", 33, 2, "2.ppm")]:
            with self.subTest(f"a click on {name}"):
                puts = self.js("return probe.puts")
                self.click(*self.cell_point(23, col), count=count)
                self.wait_for(f"return probe.puts > {puts}")
                self.settle()
                self.assert_canvas(reference / shown)
        self.assertEqual(self.kept(), [])

    def test_a_wheel_notch_moves_as_far_as_the_browser_scrolls(self):
        self.open_page()
        self.js(WHEEL_PROBE)
        x, y = self.cell_point(12, 40)
        row_height = self.box("#screen")["height"] / 25
        puts = self.js("return probe.puts")
        self.wheel_notch(x, y, down=True)
        self.wait_for(f"return probe.puts > {puts}")
        self.settle()
        wheels = self.js("return wheels.splice(0)")
        # As far as the browser would scroll: the lines it counts, or its
        # pixels in the screen's rows, in whole lines.
        rows = sum(delta if mode == 1 else delta / row_height
                   for mode, delta, _, _ in wheels)
        lines = round(rows)
        self.assertGreaterEqual(lines, 1, wheels)
        self.assertTrue(all(kept for *_, kept in wheels), wheels)
        reference = references(["0050"] * lines)
        self.addCleanup(remove_folder, reference)
        self.assert_canvas(reference / f"{lines}.ppm")
        # A notch back moves back as far.
        puts = self.js("return probe.puts")
        self.wheel_notch(x, y, down=False)
        self.wait_for(f"return probe.puts > {puts}")
        self.settle()
        self.assert_canvas(reference / "0.ppm")
        # Ctrl with the wheel is the browser's zoom: the page leaves it be,
        # and the letter stays where it is.
        self.js("wheels.length = 0")
        width = self.js("return innerWidth")
        self.wheel_notch(x, y, down=True, ctrl=True)
        self.assert_zoomed(width, wheels)
        self.settle()
        self.assert_canvas(reference / "0.ppm")
        self.assertEqual(self.kept(), [])


def reference_keys(steps):
    return [pc for _, pc in steps if pc]


def main(suite, needs, options):
    """Reads the command line of an engine's suite (the page, the
    reference tool, and the options given, each a path) and returns the
    rest, for unittest. needs maps each option to what to say when the
    file it names is missing: then the suite is skipped, loudly."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--unavailable", required=True,
                        help="tests/suite-unavailable")
    for option in options:
        parser.add_argument(option, default="")
    ARGS, rest = parser.parse_known_args()
    missing = []
    for option, what in needs.items():
        value = getattr(ARGS, option.lstrip("-").replace("-", "_"))
        if not value or not pathlib.Path(value).exists():
            missing.append(what)
    if not pathlib.Path(ARGS.page).is_file():
        missing.append(f"the page ({ARGS.page}: make web, which needs "
                       "emscripten)")
    if missing:
        sys.exit(subprocess.call([ARGS.unavailable, suite,
                                  ", ".join(missing) + " missing"]))
    return rest
