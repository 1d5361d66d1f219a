#!/usr/bin/python3
"""Makes the game's own font: the glyphs its texts use, cut out of Noto Sans
CJK SC (Debian's fonts-noto-cjk, SIL Open Font License 1.1) with fonttools'
pyftsubset, written to data/fonts/ with the licence beside it.

The texts are every string of the data's JSON files (captions, names, the
button path list's neighbours), every string literal with a character beyond
ASCII in the game's sources (captions set at run time), and printable ASCII
(scores, numbers, anything typed into a Latin caption later). Run it again
whenever a caption changes; the glyph test (tests/data/font_glyphs_test.cpp)
fails until then.

    /usr/bin/python3 tools/font_subset.py [--font FILE.ttc] [--check]

--check only says whether the font in data/fonts/ holds every character the
texts use (exit 1 if not), without writing anything.
"""
import argparse
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
OUT_DIR = DATA / "fonts"
OUT_FONT = OUT_DIR / "NotoSansCJKsc-Regular-Pillarleap.otf"
OUT_LICENCE = OUT_DIR / "OFL.txt"
SOURCE_FONTS = [
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
]
FAMILY = "Noto Sans CJK SC"
DEBIAN_COPYRIGHT = "/usr/share/doc/fonts-noto-cjk/copyright"

# A C or C++ string literal, with its escapes (u8 and plain alike).
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def json_strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from json_strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from json_strings(v)


def texts():
    """Every text the game may draw, as one set of characters."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for path in sorted(DATA.rglob("*.json")):
        with open(path, encoding="utf-8") as f:
            for s in json_strings(json.load(f)):
                chars.update(s)
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        for m in LITERAL.finditer(path.read_text(encoding="utf-8")):
            if any(ord(c) > 0x7F for c in m.group(1)):
                chars.update(m.group(1))
    return {c for c in chars if c.isprintable() or c == " "}


def face_index(ttc):
    from fontTools.ttLib import TTCollection

    collection = TTCollection(ttc, lazy=True)
    for i, font in enumerate(collection.fonts):
        if font["name"].getDebugName(1) == FAMILY:
            return i, font["name"].getDebugName(0) or ""
    raise SystemExit(f"font_subset.py: no face '{FAMILY}' in {ttc}")


def licence_text(copyright_line):
    """The OFL as Debian ships it for this font, headed by the font's own notice."""
    with open(DEBIAN_COPYRIGHT, encoding="utf-8") as f:
        all_lines = f.read().splitlines()
    lines = []
    # The stand-alone licence paragraph: its heading followed by indented text
    # (a Files paragraph names the licence on a line of its own too).
    for i, line in enumerate(all_lines):
        if line == "License: SIL-1.1" and i + 1 < len(all_lines) and all_lines[i + 1].startswith(" "):
            for body in all_lines[i + 1:]:
                if not body.startswith(" "):
                    break
                lines.append("" if body.strip() == "." else body[1:])
            break
    if not lines:
        raise SystemExit(f"font_subset.py: no SIL-1.1 licence text in {DEBIAN_COPYRIGHT}")
    head = [
        f"{OUT_FONT.name}: a subset of {FAMILY} Regular (Debian package fonts-noto-cjk),",
        "holding only the glyphs this game's texts use; made by tools/font_subset.py.",
        "",
        copyright_line,
        "",
    ]
    return "\n".join(head + lines) + "\n"


def missing_from(font_path, chars):
    from fontTools.ttLib import TTFont

    cmap = TTFont(font_path)["cmap"].getBestCmap()
    return sorted(c for c in chars if ord(c) not in cmap)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", help="the Noto Sans CJK collection (.ttc)")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    chars = texts()

    if args.check:
        if not OUT_FONT.exists():
            print(f"font_subset.py: no {OUT_FONT.relative_to(ROOT)}", file=sys.stderr)
            return 1
        missing = missing_from(OUT_FONT, chars)
        if missing:
            print("font_subset.py: the font lacks " + " ".join(f"U+{ord(c):04X} {c}" for c in missing)
                  + "; run tools/font_subset.py again", file=sys.stderr)
            return 1
        return 0

    ttc = args.font or next((p for p in SOURCE_FONTS if os.path.exists(p)), None)
    if not ttc:
        raise SystemExit("font_subset.py: no Noto Sans CJK collection (apt-get install fonts-noto-cjk)")
    index, copyright_line = face_index(ttc)
    OUT_DIR.mkdir(parents=True, exist_ok=True)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
        f.write("".join(sorted(chars)))
        text_file = f.name
    try:
        subprocess.run(
            [
                "pyftsubset", ttc, f"--font-number={index}", f"--text-file={text_file}",
                f"--output-file={OUT_FONT}",
                # Plain outlines, no hinting (FreeType's autohinter does as well
                # at game sizes), kerning and the usual layout features kept.
                "--no-hinting", "--desubroutinize", "--layout-features=kern,liga,locl,vert",
                "--name-IDs=*", "--name-languages=*", "--notdef-outline",
            ],
            check=True,
        )
    finally:
        os.unlink(text_file)
    missing = missing_from(OUT_FONT, chars)
    if missing:
        raise SystemExit("font_subset.py: the source font itself lacks "
                         + " ".join(f"U+{ord(c):04X}" for c in missing))
    OUT_LICENCE.write_text(licence_text(copyright_line), encoding="utf-8")
    print(f"{OUT_FONT.relative_to(ROOT)}: {len(chars)} characters, {OUT_FONT.stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
