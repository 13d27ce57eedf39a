"""Astronomical building blocks of the Chinese calendar, on Debian's
python3-ephem: the days on which the Sun's apparent longitude reaches a given
value (solar terms) and the days of the new moons, both counted in China's
civil time (UTC+8 from 1929, Beijing local mean time UTC+7:45:40 before),
and the lunar months that the calendar's rules make of them.

Used by scripts/gen-solar-terms.py and scripts/check-lunar-calendar.py.
"""

import datetime
import math

import ephem


def sun_longitude(when):
    """The Sun's apparent geocentric ecliptic longitude in degrees, of date."""
    sun = ephem.Sun(when)
    ecliptic = ephem.Ecliptic(ephem.Equatorial(sun.ra, sun.dec, epoch=when), epoch=when)
    return math.degrees(ecliptic.lon) % 360.0


def next_longitude(target, start):
    """The first moment after `start` at which the Sun's longitude reaches
    `target` degrees: a day-by-day search for the sign change, then bisection
    to well below a second."""
    def offset(t):
        return (sun_longitude(t) - target + 540.0) % 360.0 - 180.0

    low = ephem.Date(start)
    before = offset(low)
    while True:
        high = ephem.Date(low + 1)
        after = offset(high)
        if before < 0 <= after:
            break
        low, before = high, after
    for _ in range(40):
        middle = ephem.Date((low + high) / 2)
        if offset(middle) < 0:
            low = middle
        else:
            high = middle
    return ephem.Date(high)


def civil_day(moment):
    """The calendar day in China's civil time on which an ephem moment falls."""
    utc = ephem.Date(moment).datetime()
    hours = 8.0 if utc.year >= 1929 else 7.0 + 45.0 / 60 + 40.0 / 3600
    return (utc + datetime.timedelta(hours=hours)).date()


def solar_term_days(year):
    """The 24 days of the solar terms of a Gregorian year, in order from
    小寒 (285 degrees) to 冬至 (270 degrees)."""
    days = []
    moment = ephem.Date('%d/12/25' % (year - 1))
    for k in range(24):
        moment = next_longitude((285 + 15 * k) % 360, moment)
        days.append(civil_day(moment))
        moment = ephem.Date(moment + 10)
    return days


def _new_moon_days(first_year, last_year):
    days = []
    moment = ephem.Date('%d/10/1' % (first_year - 1))
    end = ephem.Date('%d/3/1' % (last_year + 1))
    while moment < end:
        moment = ephem.next_new_moon(moment)
        days.append(civil_day(moment))
        moment = ephem.Date(moment + 1)
    return days


def _principal_term_days(first_year, last_year):
    """(day, longitude) of every principal term (a multiple of 30 degrees)."""
    terms = []
    moment = ephem.Date('%d/9/1' % (first_year - 1))
    end = ephem.Date('%d/4/1' % (last_year + 1))
    longitude = (int(sun_longitude(moment) // 30) + 1) * 30 % 360
    while moment < end:
        moment = next_longitude(longitude, moment)
        terms.append((civil_day(moment), longitude))
        moment = ephem.Date(moment + 20)
        longitude = (longitude + 30) % 360
    return terms


def lunar_months(first_year, last_year):
    """[(first day, month number, leap)] of the lunar months that cover the
    Gregorian years first_year..last_year. A month begins on the day of its
    new moon; the month holding the winter solstice is the eleventh; when 13
    months lie between two eleventh months, the first of them without a
    principal term is the leap month and takes the number of the one before."""
    starts = _new_moon_days(first_year, last_year)
    terms = _principal_term_days(first_year, last_year)

    def longitudes(i):
        return [lon for day, lon in terms if starts[i] <= day < starts[i + 1]]

    elevenths = [i for i in range(len(starts) - 1) if 270 in longitudes(i)]
    months = []
    for a, b in zip(elevenths, elevenths[1:]):
        leap = None
        if b - a == 13:
            leap = next((i for i in range(a + 1, b) if not longitudes(i)), None)
        number = 11
        for i in range(a, b):
            if i == leap:
                months.append((starts[i], number, True))
                continue
            if i != a:
                number = number % 12 + 1
            months.append((starts[i], number, False))
    return months
