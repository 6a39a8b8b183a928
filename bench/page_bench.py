#!/usr/bin/env python3
"""The page measured in headless chromium (`make bench-web`): the size of
the HTML file, the time from the start of loading to the first frame on the
canvas, and per key the time from the key event reaching the page to its
frame being on the canvas, the same keys as the terminal harness. Times are
the page's own clock (performance.now) and do not include the browser's
compositing; nothing here asserts a time."""

import argparse
import os
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent /
                       "tests" / "browser"))
from devtools import Browser  # noqa: E402

# The times of frames put on the canvas and of key events, stamped before
# the page's own handlers run.
PROBE = """
window.probe = {frames: [], keys: [], timers: 0};
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    probe.frames.push(performance.now());
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name];
    window[name] = function (...args) {
      probe.timers++;
      return original.apply(this, args);
    };
  }
  window.addEventListener('keydown', () => probe.keys.push(performance.now()),
                          true);
})();
"""

KEYS = [
    ("line down", dict(key="ArrowDown", code="ArrowDown", virtual_key=40)),
    ("line up", dict(key="ArrowUp", code="ArrowUp", virtual_key=38)),
    ("page down", dict(key="d", code="KeyD", virtual_key=68, text="d")),
    ("page up", dict(key="u", code="KeyU", virtual_key=85, text="u")),
    ("to end", dict(key="e", code="KeyE", virtual_key=69, text="e")),
    ("to start", dict(key="h", code="KeyH", virtual_key=72, text="h")),
    ("unbound key", dict(key="x", code="KeyX", virtual_key=88, text="x")),
    ("F12", dict(key="F12", code="F12", virtual_key=123)),
]


def spread(values):
    return (f"{statistics.median(values):8.3f} "
            f"{min(values):8.3f} {max(values):8.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    url = pathlib.Path(args.page).resolve().as_uri()

    first_frames, per_key, idle_timers, idle_script = [], {}, [], []
    with Browser(args.chromium, 640, 480) as browser:
        browser.page("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
        browser.page("Performance.enable")
        for _ in range(args.rounds + 1):  # the first load warms the cache
            browser.page("Page.navigate", url=url)
            browser.wait_for("window.probe && probe.frames.length >= 1")
            first_frames.append(browser.evaluate("probe.frames[0]"))
            for name, keys in KEYS:
                frames = browser.evaluate("probe.frames.length")
                browser.key(**keys)
                browser.wait_for(f"probe.frames.length > {frames}")
                per_key.setdefault(name, []).append(browser.evaluate(
                    "probe.frames[probe.frames.length - 1] - "
                    "probe.keys[probe.keys.length - 1]"))
            # A second of waiting for a key: timers asked for, and the
            # script time the page's process spent.
            timers = browser.evaluate("probe.timers")
            before = metric(browser, "ScriptDuration")
            time.sleep(1)
            idle_script.append((metric(browser, "ScriptDuration") - before)
                               * 1000)
            idle_timers.append(browser.evaluate("probe.timers") - timers)
        version = browser.call("Browser.getVersion")["product"]

    first_frames = first_frames[1:]
    per_key = {k: v[1:] for k, v in per_key.items()}
    print(f"chromium: {version}, headless; {args.rounds} loads "
          "(after one warm-up)")
    print(f"page: {os.path.getsize(args.page)} bytes ({args.page})")
    print("figure (ms)                 median      min      max")
    print(f"load to first frame       {spread(first_frames)}")
    for name, values in per_key.items():
        print(f"{name + ', key to frame':26}{spread(values)}")
    print(f"idle 1 s, script time     {spread(idle_script[1:])}")
    print(f"idle 1 s, timers asked    {sum(idle_timers)}")


def metric(browser, name):
    metrics = browser.page("Performance.getMetrics")["metrics"]
    return next(m["value"] for m in metrics if m["name"] == name)


if __name__ == "__main__":
    main()
