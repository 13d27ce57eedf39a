/*
 * Formats straight to stdout and flushes, so lines show promptly even through a pipe.
 */
#include "ConsolePrintf.h"

#include <cstdarg>
#include <cstdio>

namespace seek {

void consolePrintf(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

} // namespace seek
