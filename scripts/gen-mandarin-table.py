#!/usr/bin/env python3
"""Generates resources/Files/Mandarin.dat, the pinyin reading table compiled
into the programs, from the Unihan readings that Debian's unicode-data package
installs (/usr/share/unicode/Unihan_Readings.txt or its .bz2).

Output format (read by core/PinyinTable.cpp):
  - UTF-8 with a byte-order mark, lines ended by LF, sorted by code point;
  - each line: the code point in upper-case hexadecimal without leading zeros,
    one tab, then the readings separated by single spaces;
  - a reading is a Mandarin syllable in upper-case Latin letters without tone
    marks, "V" standing for u with diaeresis.

The readings of one character are gathered in this order, duplicates dropped
once the tones are gone: kMandarin (the customary reading first), kHanyuPinlu
(by frequency), kTGHZ2013, kXHC1983, kHanyuPinyin.

Usage: scripts/gen-mandarin-table.py [--source FILE] [--output FILE]
The generated file is committed, so a build never needs the package:
  apt-get install unicode-data && scripts/gen-mandarin-table.py
"""

import argparse
import bz2
import os
import re
import sys
import unicodedata

DEFAULT_SOURCES = [
    "/usr/share/unicode/Unihan_Readings.txt",
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
]

FIELDS = ["kMandarin", "kHanyuPinlu", "kTGHZ2013", "kXHC1983", "kHanyuPinyin"]

# The CJK blocks of the Basic Multilingual Plane. Names are matched one UTF-16
# unit at a time, so characters above U+FFFF are never looked up and would
# only make the compiled-in table larger; compatibility ideographs are left
# out, they normalise to the unified ones.
RANGES = [
    (0x3400, 0x4DBF),    # Extension A
    (0x4E00, 0x9FFF),    # Unified Ideographs
]

SYLLABLE = re.compile(r"^[A-Z]+$")


def open_source(path):
    if path.endswith(".bz2"):
        return bz2.open(path, "rt", encoding="utf-8")
    return open(path, "r", encoding="utf-8")


def field_readings(field, value):
    """The pinyin syllables of one Unihan field value, in the field's order."""
    out = []
    if field == "kMandarin":
        out = value.split()
    elif field == "kHanyuPinlu":
        # "zhōng(4875) zhòng(66)"
        out = [re.sub(r"\(.*?\)", "", item) for item in value.split()]
    else:
        # kTGHZ2013/kXHC1983: "480.020:zhōng 481.040:zhòng"
        # kHanyuPinyin: "10028.100:zhōng,zhòng"
        for item in value.split():
            _, _, readings = item.partition(":")
            out.extend(r for r in readings.split(",") if r)
    return out


def toneless(syllable):
    """Upper-case syllable without tone marks, u with diaeresis as V."""
    decomposed = unicodedata.normalize("NFD", syllable)
    letters = []
    for ch in decomposed:
        if ch == "\u0308":  # the diaeresis of u: the letter V
            if letters and letters[-1] in "uU":
                letters[-1] = "V"
            continue
        if unicodedata.combining(ch):
            continue  # tone marks, and the circumflex of ê
        letters.append(ch)
    text = "".join(letters).upper()
    return text if SYLLABLE.match(text) else None


def in_ranges(cp):
    return any(lo <= cp <= hi for lo, hi in RANGES)


def read_table(path):
    per_char = {}
    with open_source(path) as src:
        for line in src:
            if not line.startswith("U+"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 3 or parts[1] not in FIELDS:
                continue
            cp = int(parts[0][2:], 16)
            if not in_ranges(cp):
                continue
            per_char.setdefault(cp, {})[parts[1]] = parts[2]
    table = {}
    for cp, fields in per_char.items():
        readings = []
        for field in FIELDS:
            if field not in fields:
                continue
            for raw in field_readings(field, fields[field]):
                syl = toneless(raw)
                if syl and syl not in readings:
                    readings.append(syl)
        if readings:
            table[cp] = readings
    return table


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", help="Unihan_Readings.txt(.bz2)")
    parser.add_argument("--output",
                        default=os.path.normpath(os.path.join(here, "..", "resources", "Files", "Mandarin.dat")))
    args = parser.parse_args()

    source = args.source
    if not source:
        source = next((p for p in DEFAULT_SOURCES if os.path.exists(p)), None)
    if not source or not os.path.exists(source):
        sys.exit("Unihan_Readings.txt not found: install the Debian package unicode-data "
                 "or pass --source")

    table = read_table(source)
    if not table:
        sys.exit("no readings found in " + source)

    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="utf-8-sig", newline="\n") as out:
        for cp in sorted(table):
            out.write("%X\t%s\n" % (cp, " ".join(table[cp])))
    os.replace(tmp, args.output)

    distinct = {r for rs in table.values() for r in rs}
    bmp = sum(1 for cp in table if 0x4E00 <= cp <= 0x9FFF)
    print("%s: %d lines (%d in U+4E00..U+9FFF), %d distinct readings, at most %d per line, "
          "%d bytes" % (args.output, len(table), bmp, len(distinct),
                        max(len(rs) for rs in table.values()), os.path.getsize(args.output)))


if __name__ == "__main__":
    main()
