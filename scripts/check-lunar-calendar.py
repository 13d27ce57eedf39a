#!/usr/bin/python3
"""Checks the lunar year table of todo/data/LunarYearTable.cpp day by day
from 19 February 1901 to 31 December 2099 against two independent sources:

  - Debian's python3-lunardate, a converter with tables of its own;
  - the astronomical calendar: months that begin on the day of the new moon
    in China's civil time, numbered by the winter solstice and the principal
    terms (python3-ephem, scripts/lunar_astro.py).

The table passes when every day agrees with lunardate, or, on the days where
it does not, with the astronomical calendar. It fails on a day that agrees
with neither, and from 1929 on (when China's civil time became UTC+8) on a
day where lunardate and astronomy agree and the table does not. Every day on
which the table and lunardate differ is listed, one line per month boundary.

With --fixture FILE it also writes lunardate's conversion of the whole range
in compact form, the reference that tests/todo/LunarConversionTest.cpp
walks day by day. One line per lunar year:
  <lunar year> <Gregorian new year's day yyyy-mm-dd> <leap month or 0> <month lengths...>
with the lengths in calendar order (the leap month after its namesake); the
last year ends with the month that holds 31 December 2099.

Usage: scripts/check-lunar-calendar.py [--fixture FILE]
  apt-get install python3-lunardate python3-ephem
"""

import argparse
import bisect
import datetime
import os
import re
import sys

import lunardate

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lunar_astro  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIRST_DAY = datetime.date(1901, 2, 19)
LAST_DAY = datetime.date(2099, 12, 31)
ONE_DAY = datetime.timedelta(days=1)


def read_table():
    path = os.path.join(ROOT, "todo", "data", "LunarYearTable.cpp")
    with open(path, encoding="utf-8") as source:
        body = source.read().split("{", 1)[1].split("}", 1)[0]
    codes = [int(h, 16) for h in re.findall(r"0x[0-9A-Fa-f]+", body)]
    if len(codes) != 199:
        raise SystemExit("%s: %d year codes, expected 199" % (path, len(codes)))
    return codes


def table_months(codes):
    """[(first day, lunar year, month, leap, length)] decoded from the codes."""
    months = []
    for index, code in enumerate(codes):
        year = 1901 + index
        leap = (code >> 20) & 0xF
        slots = 13 if leap else 12
        day = datetime.date(year, (code >> 5) & 3, code & 31)
        for slot in range(slots):
            length = 30 if code >> (19 - slot) & 1 else 29
            if leap and slot == leap:
                month, is_leap = leap, True
            else:
                month, is_leap = (slot if leap and slot > leap else slot + 1), False
            months.append((day, year, month, is_leap, length))
            day += datetime.timedelta(days=length)
    return months


def lookup(months, day):
    starts = [m[0] for m in months]
    return months[bisect.bisect_right(starts, day) - 1]


def write_fixture(path):
    years = []
    day = FIRST_DAY
    while day <= LAST_DAY or lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day).day != 1:
        ref = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        if ref.day == 1 or day == FIRST_DAY:
            if ref.month == 1 and not ref.isLeapMonth:
                years.append([ref.year, day, 0, []])
            if ref.isLeapMonth:
                years[-1][2] = ref.month
            years[-1][3].append(0)
        years[-1][3][-1] += 1
        day += ONE_DAY
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# lunardate %s, 1901-02-19..2099-12-31; written by scripts/check-lunar-calendar.py\n"
                  % getattr(lunardate, "__version__", "(python3-lunardate)"))
        for year, first, leap, lengths in years:
            out.write("%d %s %d %s\n" % (year, first.isoformat(), leap, " ".join(map(str, lengths))))
    print("wrote %s (%d lunar years)" % (path, len(years)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", help="also write the compact lunardate reference here")
    args = parser.parse_args()

    table = table_months(read_table())
    astro = lunar_astro.lunar_months(1901, 2100)
    astro_starts = [m[0] for m in astro]

    failures = 0
    reported = set()
    day = FIRST_DAY
    while day <= LAST_DAY:
        first, year, month, leap, _ = lookup(table, day)
        ours = (month, (day - first).days + 1, leap)
        ref = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        theirs = (ref.month, ref.day, bool(ref.isLeapMonth))
        a = astro[bisect.bisect_right(astro_starts, day) - 1]
        sky = (a[1], (day - a[0]).days + 1, a[2])
        if ours != theirs:
            key = (year, month, leap)
            if ours != sky:
                failures += 1
                print("FAIL %s: table %s, lunardate %s, new moons %s" % (day, ours, theirs, sky))
            elif key not in reported:
                reported.add(key)
                print("%s: lunardate %s, table %s as the new moons give it" % (day, theirs, ours))
        elif ours != sky and day.year >= 1929:
            failures += 1
            print("FAIL %s: table and lunardate %s, new moons %s" % (day, ours, sky))
        day += ONE_DAY

    if args.fixture:
        write_fixture(args.fixture)
    if failures:
        raise SystemExit("%d days disagree" % failures)
    print("every day from %s to %s checked" % (FIRST_DAY, LAST_DAY))


if __name__ == "__main__":
    main()
