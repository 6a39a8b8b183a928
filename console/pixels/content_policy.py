#!/usr/bin/env python3
"""Writes into the built page (zelvorand.html) its Content-Security-Policy's
hashes: each script and each style element of the page allowed by the
SHA-256 of its text, in place of page.html's SCRIPT-HASHES and
STYLE-HASHES, so that the page runs its own code and nothing else."""

import base64
import hashlib
import re
import sys


def hashes(html, element):
    texts = re.findall(f"<{element}>(.*?)</{element}>", html, re.DOTALL)
    return " ".join(
        "'sha256-" + base64.b64encode(
            hashlib.sha256(text.encode()).digest()).decode() + "'"
        for text in texts)


def main():
    page = sys.argv[1]
    with open(page, encoding="utf-8") as f:
        html = f.read()
    for placeholder, element in [("SCRIPT-HASHES", "script"),
                                 ("STYLE-HASHES", "style")]:
        if html.count(placeholder) != 1:
            sys.exit(f"{page}: no one place for the {element} hashes")
        html = html.replace(placeholder, hashes(html, element))
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
