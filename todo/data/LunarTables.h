#pragma once

// The compiled-in tables of the lunar calendar.
//
// kLunarYearCodes: one 24-bit code per lunar year 1901..2099, index year - 1901.
//   bits 23-20  leap month L (1..12), 0 when the year has none
//   bits 19-7   month lengths, one bit per month slot in calendar order, bit 19
//               for the first: set = 30 days, clear = 29. Without a leap month
//               the year has 12 slots (bit 7 is 0); with leap month L it has 13:
//               months 1..L, the leap month L, months L+1..12
//   bits 6-5    Gregorian month of the lunar new year's day (1 or 2)
//   bits 4-0    Gregorian day of the lunar new year's day
//   The slot lengths of a year add up to the days from its new year's day to
//   the next one's. scripts/check-lunar-calendar.py compares every day the
//   table covers with an independent converter and with the astronomical
//   new moons.
//
// kSolarTermBytes: written by scripts/gen-solar-terms.py, see there.

namespace lunartables {

constexpr int kFirstLunarYear = 1901;
constexpr int kLastLunarYear = 2099;
constexpr int kLunarYearCount = kLastLunarYear - kFirstLunarYear + 1;
extern const int kLunarYearCodes[kLunarYearCount];

constexpr int kFirstSolarTermYear = 1970;
constexpr int kLastSolarTermYear = 2099;
constexpr int kSolarTermByteCount = (kLastSolarTermYear - kFirstSolarTermYear + 1) * 12;
extern const unsigned char kSolarTermBytes[kSolarTermByteCount];

} // namespace lunartables
