#!/usr/bin/env python3
"""Writes the characters the plug-in window can show, one file for the font
subsetter.

The window shows two kinds of text. Its own texts come from the sources: every
non-ASCII character found in the given files (the Japanese help texts, for
example) is kept, so a text added to a source file brings its glyphs into the
next build without anybody listing them. Preset names come from the user, who
may type them in any language the faces can draw, so the characters of the
common European scripts (Romanian and Vietnamese included), the usual symbols
and all of Japanese are kept as well: kana, every character of JIS X 0208
(both kanji levels) as Japanese systems map it, and the characters Windows
adds to it, which its input methods offer and family names need.

Every character written here is a promise: the subsetter stops the build when
a face cannot draw one of them, so the list holds assigned characters only.
"""
import sys
import unicodedata


def base_characters():
    ranges = [
        (0x20, 0x7E),      # printable ASCII
        (0xA0, 0xFF),      # Latin-1 letters and signs
        (0x100, 0x17F),    # Latin Extended-A
        (0x1A0, 0x1A1),    # Vietnamese O with horn
        (0x1AF, 0x1B0),    # Vietnamese U with horn
        (0x218, 0x21B),    # Romanian S and T with comma below
        (0x370, 0x3FF),    # Greek
        (0x400, 0x4FF),    # Cyrillic
        (0x1EA0, 0x1EF9),  # the Vietnamese letters of Latin Extended Additional
        (0x2000, 0x206F),  # general punctuation (dashes, quotes, U+2015 ...)
        (0x20A0, 0x20BF),  # currency symbols up to the bitcoin sign; no face has the later ones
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


def decoded_pairs(codec, first_bytes, second_bytes):
    """Every character that a valid two-byte code of the codec stands for."""
    chars = set()
    for first in first_bytes:
        for second in second_bytes:
            try:
                chars.add(bytes([first, second]).decode(codec))
            except UnicodeDecodeError:
                pass   # an unassigned code
    return chars


def jis_x_0208_characters():
    """Every character of JIS X 0208 (the symbols, kana, Greek and Cyrillic
    of rows 1 to 8 and the kanji of levels 1 and 2, rows 16 to 84) in both
    of its Unicode mappings, and Windows' additions to it.

    EUC-JP, whose two bytes are the row and the cell plus 0xA0, gives the
    mapping of Unix and macOS. Windows' code page 932 maps a few cells to
    other characters (1-34 to U+2225 PARALLEL TO, 1-33 to the full-width
    tilde ...) and adds NEC's row 13 (circled numbers, Roman numerals, ㈱,
    ㍉, ∮, ⊿ ...; lead byte 0x87), the IBM extensions as NEC selected them
    (rows 89 to 92; 0xED, 0xEE) and the IBM extensions themselves (rows 115
    to 119; 0xFA to 0xFC): small Roman numerals and the name kanji such as
    髙 and 﨑. Its lead bytes 0xF0 to 0xF9 are the user-defined area, private
    characters no font can know, and are left out."""
    euc_jp = decoded_pairs("euc_jp", range(0xA1, 0xF5), range(0xA1, 0xFF))
    cp932_lead = [*range(0x81, 0xA0), *range(0xE0, 0xF0), *range(0xFA, 0xFD)]
    cp932_trail = [*range(0x40, 0x7F), *range(0x80, 0xFD)]
    return euc_jp | decoded_pairs("cp932", cp932_lead, cp932_trail)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: collect_window_text.py OUT SOURCE...\n")
        return 2
    chars = base_characters() | jis_x_0208_characters()
    for path in argv[2:]:
        with open(path, encoding="utf-8") as source:
            chars.update(c for c in source.read() if ord(c) > 0x7F and c.isprintable())
    chars = {c for c in chars if unicodedata.category(c) != "Cn"}
    text = "".join(sorted(chars))
    # An edit of a source that changes none of its characters leaves the list
    # as it is, and the build (which checks the list's time) keeps the faces.
    try:
        with open(argv[1], encoding="utf-8") as old:
            if old.read() == text:
                return 0
    except FileNotFoundError:
        pass
    with open(argv[1], "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
