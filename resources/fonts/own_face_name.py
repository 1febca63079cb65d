#!/usr/bin/env python3
"""Gives a face built into the plug-in a family name of its own:

    own_face_name.py FONT OUT FAMILY

Windows draws a face loaded from memory (AddFontMemResourceEx) only through
its name: the program asks GDI for a font of that name, and when an
installed font has the same name, GDI may well pick the installed one. A
machine with Noto Sans CJK JP installed (Wine brings in every font of the
Linux system) then draws the window's text with the installed Japanese face,
which lacks the letters this build added to its cut of it (the Romanian Ș
and ț among them) and draws them as nothing. An installed JetBrains Mono of
another version would change the readouts' widths. A name no installed font
has leaves GDI one face to pick: the plug-in's own.

The family, full, PostScript and unique names are replaced in every
language; the style names, the copyright and the licence stay as they are
(the faces are under the SIL Open Font License, which asks a changed face to
keep them and allows it any other name). The regular face's full name is the
family name itself, so that a lookup by that name finds it directly.
"""
import os
import sys

from fontTools.ttLib import TTFont

FAMILY_IDS = (1, 16, 21)      # family, typographic family, WWS family
STYLE_ID = 2                  # subfamily: kept
FULL_ID = 4
UNIQUE_ID = 3
POSTSCRIPT_ID = 6
# Names that would still carry the old name and that no reader here needs:
# the Mac compatible full name, the PostScript CID findfont name and the
# variations PostScript name prefix.
DROPPED_IDS = (18, 20, 25)


def give_own_name(font, family):
    """Renames the face in place to the given family, keeping its style."""
    table = font["name"]
    style = table.getDebugName(STYLE_ID) or "Regular"
    full = family if style == "Regular" else "%s %s" % (family, style)
    postscript = "%s-%s" % (family.replace(" ", ""), style.replace(" ", ""))
    old_unique = table.getDebugName(UNIQUE_ID) or ""

    table.names = [record for record in table.names if record.nameID not in DROPPED_IDS]
    for record in table.names:
        if record.nameID in FAMILY_IDS:
            record.string = family
        elif record.nameID == FULL_ID:
            record.string = full
        elif record.nameID == POSTSCRIPT_ID:
            record.string = postscript
        elif record.nameID == UNIQUE_ID:
            record.string = "%s;%s" % (postscript, old_unique) if old_unique else postscript

    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        for key, value in (("FullName", full), ("FamilyName", family)):
            if hasattr(top, key):
                setattr(top, key, value)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: own_face_name.py FONT OUT FAMILY\n")
        return 2
    font_path, out_path, family = argv[1:4]
    font = TTFont(font_path, recalcTimestamp=False)
    give_own_name(font, family)
    # A build stopped half-way leaves no half-written face behind.
    partial = out_path + ".partial"
    font.save(partial)
    os.replace(partial, out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
