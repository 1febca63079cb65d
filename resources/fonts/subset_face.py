#!/usr/bin/env python3
"""Cuts one face of a font collection down to the characters of a text file
and fills in, from a second font of the same family, the characters the face
lacks:

    subset_face.py FONT FACE-NUMBER SUPPLEMENT CHARACTERS OUT

The Japanese faces carry only the Latin, Greek and Cyrillic letters of the
Japanese character sets; names typed in Polish, Greek or Russian need the
rest, which the supplement (a Noto Sans face of the same weight) has. Its
glyphs are added to the face's own outlines, so the window still draws every
text with one face.

JUCE draws text glyph by glyph from the face's Unicode map, unhinted and
without OpenType shaping, so whatever serves only those steps is left out:
the layout features, the hints, the vertical metrics and the variation
sequences (whose glyph variants would otherwise come along with every kept
kanji). The missing-glyph box keeps its outline. The face's time stamp is kept
as it stands, so the same inputs always give the same bytes.
"""
import os
import sys

from fontTools import subset
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont


def cut(font, text):
    cmap = font["cmap"]
    cmap.tables = [table for table in cmap.tables if table.format != 14]

    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.drop_tables += ["vhea", "vmtx", "VORG"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)


def supplement(font, other, text):
    """Adds to the CID-keyed CFF face every character of the text that it
    lacks and the other (TrueType) face has, outlines scaled to the face's
    em. Returns how many were added."""
    own = font.getBestCmap()
    theirs = other.getBestCmap()
    wanted = sorted({ord(c) for c in text if ord(c) not in own and ord(c) in theirs})
    if not wanted:
        return 0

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
    their_glyphs = other.getGlyphSet()
    their_metrics = other["hmtx"].metrics
    glyph_order = list(font.getGlyphOrder())
    used_cids = {int(name[3:]) for name in glyph_order if name.startswith("cid")}
    free_cids = (cid for cid in range(1, 65535) if cid not in used_cids)
    unicode_maps = [table.cmap for table in font["cmap"].tables if table.isUnicode()]

    for code in wanted:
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
    return len(wanted)


def main(argv):
    if len(argv) != 6:
        sys.stderr.write("usage: subset_face.py FONT FACE-NUMBER SUPPLEMENT CHARACTERS OUT\n")
        return 2
    font_path, face_number, supplement_path, chars_path, out_path = argv[1:]
    with open(chars_path, encoding="utf-8") as chars_file:
        text = chars_file.read()

    font = TTFont(font_path, fontNumber=int(face_number), recalcTimestamp=False)
    cut(font, text)
    supplement(font, TTFont(supplement_path), text)

    # A build stopped half-way leaves no half-written face behind.
    partial = out_path + ".partial"
    font.save(partial)
    os.replace(partial, out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
