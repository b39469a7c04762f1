#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cuts the window face out of a system CJK font: the glyphs of the program's own texts and of
printable ASCII, with their metrics, hinting and the layout features a shaper applies by default
unchanged, under a family name of the program's own so that it never stands in for the system font
anywhere else.

usage: subset_font.py SOURCE FAMILY STYLE OUTPUT NEW_FAMILY TEXT_FILE...
       subset_font.py --chars OUTPUT TEXT_FILE...
SOURCE may be a collection; the face is picked by its family and style names. The second form only
writes the set of characters the texts hold, and leaves OUTPUT untouched when that set is the one it
already holds: the build cuts the font again only when the set changes, not at every edit of a
source that holds texts.
"""
import os
import sys


def face_number(path, family, style):
    from fontTools import ttLib

    if not path.lower().endswith(('.ttc', '.otc')):
        return 0
    for number, font in enumerate(ttLib.TTCollection(path).fonts):
        names = font['name']
        if names.getDebugName(1) == family and names.getDebugName(2) == style:
            return number
    sys.exit(f'subset_font: no face "{family} {style}" in {path}')


def wanted_text(paths):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in paths:
        with open(path, encoding='utf-8') as f:
            chars.update(c for c in f.read() if c.isprintable())
    return ''.join(sorted(chars))


def write_chars(output, paths):
    chars = wanted_text(paths)
    if os.path.exists(output):
        with open(output, encoding='utf-8') as f:
            if f.read() == chars:
                return
    with open(output + '.new', 'w', encoding='utf-8') as f:
        f.write(chars)
    os.replace(output + '.new', output)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == '--chars':
        write_chars(sys.argv[2], sys.argv[3:])
        return
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    # Imported only to cut: fontTools takes longer to load than the characters take to collect,
    # and every build collects them.
    from fontTools import subset

    source, family, style, output, new_family = sys.argv[1:6]
    options = subset.Options()
    options.font_number = face_number(source, family, style)
    options.name_IDs = ['*']
    options.name_languages = ['*']
    options.notdef_outline = True
    options.hinting = True
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=wanted_text(sys.argv[6:]))
    subsetter.subset(font)
    compact = new_family.replace(' ', '')
    renamed = {1: new_family, 16: new_family, 4: f'{new_family} {style}', 6: f'{compact}-{style}',
               3: f'{compact}-{style}'}
    for record in font['name'].names:
        if record.nameID in renamed:
            record.string = renamed[record.nameID]
    # Typographic names (16, 17) that a face lacks stay absent; 1 and 2 then carry the family.
    subset.save_font(font, output, options)


if __name__ == '__main__':
    main()
