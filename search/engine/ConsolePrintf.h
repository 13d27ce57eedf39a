#pragma once

// printf to the standard output, flushed at once: the engine's "[monitor]"
// lines. No result and no failure report.

namespace seek {

void consolePrintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace seek
