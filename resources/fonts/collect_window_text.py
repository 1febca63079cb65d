#!/usr/bin/env python3
"""Writes the characters the plug-in window can show, one file for the font
subsetter.

The window shows two kinds of text. Its own texts come from the sources: every
non-ASCII character found in the given files (the Japanese help texts, for
example) is kept, so a text added to a source file brings its glyphs into the
next build without anybody listing them. Preset names come from the user, who
may type them in any language the faces can draw, so the characters of the
common European scripts, the usual symbols and all of Japanese (kana and every
kanji of JIS X 0208, both levels) are kept as well.
"""
import sys


def base_characters():
    ranges = [
        (0x20, 0x7E),      # printable ASCII
        (0xA0, 0xFF),      # Latin-1 letters and signs
        (0x100, 0x17F),    # Latin Extended-A
        (0x370, 0x3FF),    # Greek
        (0x400, 0x4FF),    # Cyrillic
        (0x2000, 0x206F),  # general punctuation (dashes, quotes, U+2015 ...)
        (0x20A0, 0x20CF),  # currency symbols
        (0x2100, 0x214F),  # letter-like symbols
        (0x2190, 0x21FF),  # arrows
        (0x3000, 0x303F),  # CJK punctuation
        (0x3040, 0x309F),  # hiragana
        (0x30A0, 0x30FF),  # katakana
        (0x31F0, 0x31FF),  # small katakana
        (0xFF00, 0xFFEF),  # full-width and half-width forms
    ]
    chars = set()
    for lo, hi in ranges:
        chars.update(chr(c) for c in range(lo, hi + 1))
    return chars


def jis_x_0208_characters():
    """Every character of JIS X 0208: the symbols, kana, Greek and Cyrillic
    of rows 1 to 8 and the kanji of levels 1 and 2 (rows 16 to 84), read
    through EUC-JP, whose two bytes are the row and the cell plus 0xA0."""
    chars = set()
    for row in range(1, 85):
        for cell in range(1, 95):
            try:
                chars.add(bytes([0xA0 + row, 0xA0 + cell]).decode("euc_jp"))
            except UnicodeDecodeError:
                pass   # an unassigned cell
    return chars


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: collect_window_text.py OUT SOURCE...\n")
        return 2
    chars = base_characters() | jis_x_0208_characters()
    for path in argv[2:]:
        with open(path, encoding="utf-8") as source:
            chars.update(c for c in source.read() if ord(c) > 0x7F and c.isprintable())
    text = "".join(sorted(chars))
    with open(argv[1], "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
