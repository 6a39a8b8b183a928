#!/usr/bin/env python3
"""The page measured in headless chromium (`make bench-web`): the size of
the HTML file; the time from the start of loading to the first frame on
the canvas, cold (the first load in a browser just started, with an empty
profile) and warm (loads after that); and per key the script time it
costs (from the key event reaching the page to the end of the page's
handling of it, the viewer's answer included), the style and layout the
browser spends on the reading layer for it, and, for a key that changes
the screen, the time to its frame on the canvas. Times are the page's own
clock (performance.now) and do not include the browser's compositing;
nothing here asserts a time."""

import argparse
import os
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent /
                       "tests" / "browser"))
from devtools import Browser  # noqa: E402

# Stamped before the page's own script runs: frames put on the canvas,
# each key event as it reaches the page and once the page has handled it,
# timers asked for.
PROBE = """
window.probe = {puts: [], keys: [], handled: [], timers: 0};
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    probe.puts.push(performance.now());
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name];
    window[name] = function (...args) {
      probe.timers++;
      return original.apply(this, args);
    };
  }
  addEventListener('keydown', () => probe.keys.push(performance.now()),
                   true);
  // Behind the page's own listener, whose key the viewer has answered by
  // then: the answer runs as soon as that listener returns.
  addEventListener('load', () => addEventListener(
      'keydown', () => probe.handled.push(performance.now())));
})();
"""

# The harness's keys, and a few that change nothing.
KEYS = [
    ("line down", dict(key="ArrowDown", code="ArrowDown", virtual_key=40)),
    ("line up", dict(key="ArrowUp", code="ArrowUp", virtual_key=38)),
    ("page down", dict(key="d", code="KeyD", virtual_key=68, text="d")),
    ("page up", dict(key="u", code="KeyU", virtual_key=85, text="u")),
    ("to end", dict(key="e", code="KeyE", virtual_key=69, text="e")),
    ("to start", dict(key="h", code="KeyH", virtual_key=72, text="h")),
    ("unbound key", dict(key="x", code="KeyX", virtual_key=88, text="x")),
    ("Home (unbound)", dict(key="Home", code="Home", virtual_key=36)),
    ("F12 (shared)", dict(key="F12", code="F12", virtual_key=123)),
]


def spread(values):
    if not values:
        return f"{'-':>8} {'-':>8} {'-':>8}"
    return (f"{statistics.median(values):8.3f} "
            f"{min(values):8.3f} {max(values):8.3f}")


def first_frame(browser, url):
    browser.page("Page.navigate", url=url)
    browser.wait_for("window.probe && probe.puts.length >= 1")
    return browser.evaluate("probe.puts[0]")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--cold", type=int, default=5)
    args = parser.parse_args()
    url = pathlib.Path(args.page).resolve().as_uri()

    cold = []
    for _ in range(args.cold):
        with Browser(args.chromium, 640, 480) as browser:
            browser.page("Page.addScriptToEvaluateOnNewDocument",
                         source=PROBE)
            cold.append(first_frame(browser, url))

    warm, script, layout, frame = [], {}, {}, {}
    idle_timers, idle_script = [], []
    with Browser(args.chromium, 640, 480) as browser:
        browser.page("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
        browser.page("Performance.enable")
        for round in range(args.rounds + 1):  # the first one warms up
            loaded = first_frame(browser, url)
            for name, keys in KEYS:
                pressed = browser.evaluate("probe.handled.length")
                puts = browser.evaluate("probe.puts.length")
                before = layout_time(browser)
                browser.key(**keys)
                browser.wait_for(f"probe.handled.length > {pressed}")
                # Once the frame after the key has been drawn, the style
                # and layout it cost the page (the reading layer's text).
                browser.evaluate("new Promise(r => requestAnimationFrame("
                                 "() => setTimeout(r)))")
                if round == 0:
                    continue
                layout.setdefault(name, []).append(
                    (layout_time(browser) - before) * 1000)
                script.setdefault(name, []).append(browser.evaluate(
                    "probe.handled[probe.handled.length - 1] - "
                    "probe.keys[probe.keys.length - 1]"))
                if browser.evaluate("probe.puts.length") > puts:
                    frame.setdefault(name, []).append(browser.evaluate(
                        "probe.puts[probe.puts.length - 1] - "
                        "probe.keys[probe.keys.length - 1]"))
            if round == 0:
                continue
            warm.append(loaded)
            # A second of waiting for a key: timers asked for, and the
            # script time the page's process spent.
            timers = browser.evaluate("probe.timers")
            before = metric(browser, "ScriptDuration")
            time.sleep(1)
            idle_script.append((metric(browser, "ScriptDuration") - before)
                               * 1000)
            idle_timers.append(browser.evaluate("probe.timers") - timers)
        version = browser.call("Browser.getVersion")["product"]

    print(f"chromium: {version}, headless; {args.cold} cold starts, "
          f"{args.rounds} warm loads (after one warm-up)")
    print(f"page: {os.path.getsize(args.page)} bytes ({args.page})")
    print("figure (ms)                       median      min      max")
    print(f"{'load to first frame, cold':32}{spread(cold)}")
    print(f"{'load to first frame, warm':32}{spread(warm)}")
    for name, _ in KEYS:
        print(f"{name + ', script':32}{spread(script.get(name, []))}")
    for name, _ in KEYS:
        print(f"{name + ', style and layout':32}"
              f"{spread(layout.get(name, []))}")
    # Script, style and layout of the same key together, each round's sum;
    # a line key's is held to 0.6 ms.
    for name, _ in KEYS:
        total = [a + b for a, b in zip(script.get(name, []),
                                       layout.get(name, []))]
        goal = "   goal <= 0.6" if name.startswith("line") else ""
        print(f"{name + ', script+style+layout':32}{spread(total)}{goal}")
    for name, _ in KEYS:
        values = frame.get(name, [])
        shown = spread(values) if values else "    no frame"
        print(f"{name + ', key to frame':32}{shown}")
    print(f"{'idle 1 s, script time':32}{spread(idle_script)}")
    print(f"{'idle 1 s, timers asked':32}{sum(idle_timers):8}")


def layout_time(browser):
    return (metric(browser, "LayoutDuration") +
            metric(browser, "RecalcStyleDuration"))


def metric(browser, name):
    metrics = browser.page("Performance.getMetrics")["metrics"]
    return next(m["value"] for m in metrics if m["name"] == name)


if __name__ == "__main__":
    main()
