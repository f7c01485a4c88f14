#!/usr/bin/python3
"""Builds vantrel-benin-<weight>.woff2 beside this file from the Vietnamese subset of Source Sans 3
(the npm package @fontsource/source-sans-3, unpacked in the folder given as argument).

The interface's text font lacks the African capital D (Ɖ, U+0189) and keeps the letters with a
dot below (Ẹ ẹ, Ọ ọ…) in a subset it does not load for French. These files hold them, with the
combining accents, in the same drawing: Ɖ takes the glyph of the barred D (Đ), as the two
letters are drawn alike. A changed font may not keep the reserved name of the original
(licence, condition 3), hence the family "Vantrel Benin".

Needs fontTools and Brotli (Debian: python3-fonttools python3-brotli). Run once by hand; the
generated files are committed, so the interface's build needs neither.

    npm pack @fontsource/source-sans-3 && tar xzf fontsource-source-sans-3-*.tgz
    client/assets/fonts/vantrel-benin/build.py package
"""

import pathlib
import sys

from fontTools.ttLib import TTFont

AFRICAN_D = 0x0189
BARRED_D = 0x0110
FAMILY = "Vantrel Benin"
DESCRIPTION = (
    "Subset of Source Sans 3 (Vietnamese range), renamed, with U+0189 mapped to the glyph of U+0110."
)


def rename(font: TTFont) -> None:
    table = font["name"]
    for record in table.names:
        if record.nameID == 0:
            continue  # The copyright notice stays as it is.
        text = record.toUnicode()
        text = text.replace("Source Sans 3 ExtraLight", FAMILY).replace("SourceSans3ExtraLight", "VantrelBenin")
        text = text.replace(";ADBO;", ";TMBR;")
        table.setName(text, record.nameID, record.platformID, record.platEncID, record.langID)
    leftover = [record.toUnicode() for record in table.names if record.nameID != 0 and "Source" in record.toUnicode()]
    if leftover:
        raise SystemExit(f"reserved name still present: {leftover}")
    # Says where the drawing comes from; the notice of the original (name 0) says the rest.
    table.setName(DESCRIPTION, 10, 3, 1, 0x409)


def main(package: pathlib.Path) -> None:
    here = pathlib.Path(__file__).resolve().parent
    for weight in (400, 600, 700):
        font = TTFont(package / "files" / f"source-sans-3-vietnamese-{weight}-normal.woff2")
        for table in font["cmap"].tables:
            if table.isUnicode() and BARRED_D in table.cmap:
                table.cmap[AFRICAN_D] = table.cmap[BARRED_D]
        rename(font)
        font.flavor = "woff2"
        font.save(here / f"vantrel-benin-{weight}.woff2")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))
