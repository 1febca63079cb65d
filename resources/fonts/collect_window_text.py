#!/usr/bin/env python3
"""Writes the characters the plug-in window can show, one file for the font
subsetter.

The characters come from the sources of the window's texts: every non-ASCII
character found in the given files (the Japanese help texts, for example),
plus the printable ASCII range, the kana, the CJK and full-width punctuation
and the Latin-1 letters, so that numbers and preset names typed by the user
still find their glyphs. A text added to a source file therefore brings its
glyphs into the next build without anybody listing them.
"""
import sys


def base_characters():
    ranges = [
        (0x20, 0x7E),      # printable ASCII
        (0xA0, 0xFF),      # Latin-1 letters and signs
        (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis, U+2015
        (0x2030, 0x203B),
        (0x3000, 0x303F),  # CJK punctuation
        (0x3041, 0x309F),  # hiragana
        (0x30A0, 0x30FF),  # katakana
        (0xFF01, 0xFF5E),  # full-width forms
    ]
    chars = set()
    for lo, hi in ranges:
        chars.update(chr(c) for c in range(lo, hi + 1))
    return chars


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: collect_window_text.py OUT SOURCE...\n")
        return 2
    chars = base_characters()
    for path in argv[2:]:
        with open(path, encoding="utf-8") as source:
            chars.update(c for c in source.read() if ord(c) > 0x7F and c.isprintable())
    text = "".join(sorted(chars))
    with open(argv[1], "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
