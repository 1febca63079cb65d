#!/usr/bin/env python3
"""Cuts one face of a font collection down to the characters of a text file
and fills in, from other fonts of the same weight, the characters the face
lacks:

    subset_face.py FONT FACE-NUMBER CHARACTERS OUT FAMILY SUPPLEMENT...

The Japanese faces carry only the Latin, Greek and Cyrillic letters of the
Japanese character sets; names typed in Polish, Romanian, Greek or Russian
need the rest, which the first supplement (a Noto Sans face of the same
weight) has. A later supplement fills in only what the fonts before it lack:
DejaVu Sans gives the sign ≒ of JIS X 0208, which no Noto face of either
weight has, many arrows and the Coptic letters of the Greek block.
Their glyphs are added to the face's own outlines, so the window still draws
every text with one face.

A character that no font draws stops the build: it would show as the
missing-glyph box. A face may map a character to that box or to an empty
glyph, so a character counts as drawn only when its outline is neither the
box's nor empty (spaces, format characters and fillers excepted). The written
face is read back and checked the same way.

JUCE draws text glyph by glyph from the face's Unicode map, unhinted and
without OpenType shaping, so whatever serves only those steps is left out:
the layout features, the hints, the vertical metrics and the variation
sequences (whose glyph variants would otherwise come along with every kept
kanji). The missing-glyph box keeps its outline. The face's time stamp is kept
as it stands, so the same inputs always give the same bytes.

The face written is no longer the face it was cut from, and takes the given
family name (see own_face_name.py): Windows would otherwise draw with an
installed face of the old name, which lacks the added letters.
"""
import os
import sys
import unicodedata

from fontTools import subset
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

from own_face_name import give_own_name

# Characters whose glyph rightly draws nothing: spaces, format characters and
# the two Hangul fillers, letters that only stand in for a missing jamo.
INVISIBLE_CATEGORIES = {"Zs", "Zl", "Zp", "Cf", "Cc"}
INVISIBLE_LETTERS = {0x3164, 0xFFA0}


def cut(font, text):
    cmap = font["cmap"]
    cmap.tables = [table for table in cmap.tables if table.format != 14]

    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    # The licence's own records go along: the Open Font License asks every
    # copy of a changed face to carry it.
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.drop_tables += ["vhea", "vmtx", "VORG"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)


def invisible(code):
    return code in INVISIBLE_LETTERS or unicodedata.category(chr(code)) in INVISIBLE_CATEGORIES


def drawn_codes(font, codes):
    """The code points among the given ones that the font draws."""
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()

    def outline(name):
        pen = RecordingPen()
        glyphs[name].draw(pen)
        return pen.value

    box = outline(font.getGlyphOrder()[0])
    drawn = set()
    for code in codes:
        name = cmap.get(code)
        if name is None:
            continue
        shape = outline(name)
        if shape == box or (not shape and not invisible(code)):
            continue
        drawn.add(code)
    return drawn


def supplement(font, other, codes):
    """Adds to the CID-keyed CFF face the glyphs of the other (TrueType)
    face for the given code points, outlines scaled to the face's em."""
    if not codes:
        return

    top = font["CFF "].cff.topDictIndex[0]
    if not hasattr(top, "ROS"):
        raise SystemExit("subset_face.py: the face is not CID-keyed")
    char_strings = top.CharStrings
    # The added glyphs use the face's first font dictionary; their widths are
    # stored relative to its nominal width.
    font_dict = 0
    private = top.FDArray[font_dict].Private
    nominal_width = getattr(private, "nominalWidthX", 0)

    scale = font["head"].unitsPerEm / other["head"].unitsPerEm
    theirs = other.getBestCmap()
    their_glyphs = other.getGlyphSet()
    their_metrics = other["hmtx"].metrics
    glyph_order = list(font.getGlyphOrder())
    used_cids = {int(name[3:]) for name in glyph_order if name.startswith("cid")}
    free_cids = (cid for cid in range(1, 65535) if cid not in used_cids)
    unicode_maps = [table.cmap for table in font["cmap"].tables if table.isUnicode()]

    for code in sorted(codes):
        source = theirs[code]
        width = round(their_metrics[source][0] * scale)
        pen = T2CharStringPen(width - nominal_width, their_glyphs)
        bounds = BoundsPen(their_glyphs)
        for target in (pen, bounds):
            their_glyphs[source].draw(TransformPen(target, (scale, 0, 0, scale, 0, 0)))

        name = "cid%05d" % next(free_cids)
        char_strings.charStringsIndex.append(pen.getCharString(private=private, globalSubrs=top.GlobalSubrs))
        char_strings.charStrings[name] = len(char_strings.charStringsIndex) - 1
        top.charset.append(name)
        top.FDSelect.append(font_dict)
        glyph_order.append(name)
        left = round(bounds.bounds[0]) if bounds.bounds else 0
        font["hmtx"].metrics[name] = (width, left)
        for unicode_map in unicode_maps:
            unicode_map[code] = name

    font.setGlyphOrder(glyph_order)


def describe(codes):
    return "\n".join("  U+%04X %s %s" % (code, chr(code), unicodedata.name(chr(code), "?")) for code in sorted(codes))


def main(argv):
    if len(argv) < 7:
        sys.stderr.write("usage: subset_face.py FONT FACE-NUMBER CHARACTERS OUT FAMILY SUPPLEMENT...\n")
        return 2
    font_path, face_number, chars_path, out_path, family = argv[1:6]
    with open(chars_path, encoding="utf-8") as chars_file:
        text = chars_file.read()
    wanted = {ord(c) for c in text}

    font = TTFont(font_path, fontNumber=int(face_number), recalcTimestamp=False)
    cut(font, text)
    lacking = wanted - drawn_codes(font, wanted)
    for supplement_path in argv[6:]:
        other = TTFont(supplement_path)
        theirs = drawn_codes(other, lacking)
        supplement(font, other, theirs)
        lacking -= theirs
    if lacking:
        sys.stderr.write("subset_face.py: no font draws these characters of %s:\n%s\n"
                         % (chars_path, describe(lacking)))
        return 1
    give_own_name(font, family)

    # A build stopped half-way leaves no half-written face behind.
    partial = out_path + ".partial"
    font.save(partial)
    undrawn = wanted - drawn_codes(TTFont(partial), wanted)
    if undrawn:
        os.remove(partial)
        sys.stderr.write("subset_face.py: the written face does not draw:\n%s\n" % describe(undrawn))
        return 1
    os.replace(partial, out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
