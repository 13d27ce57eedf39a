#pragma once

// The engine's case rule (TextMatch.h) for regular expressions.
//
// A regex term is matched case-insensitively by PCRE2 (UTF, caseless), whose
// case folding is Unicode's: KELVIN SIGN (U+212A) equals "k" and "K", LONG S
// (U+017F) equals "s" and "S". Under the engine's rule no character outside
// ASCII equals an ASCII one, so these two equal only themselves; every other
// character keeps PCRE2's caseless meaning. These six characters are the only
// ones whose caseless sets cross between ASCII and the rest.
//
// The pattern is therefore rewritten, however a character is written in it
// (typed, \x, \o, octal, \c, \N{U+..}, inside \Q..\E or a class), so that
// PCRE2's caseless matching of the result follows the rule:
//   - KELVIN SIGN and LONG S as literals become case-sensitive groups;
//   - k, K, s, S as literals refuse the partner outside ASCII ahead;
//   - a class whose characters or ranges hold any of the six is split into
//     the class without KELVIN SIGN and LONG S, guarded against them, and the
//     two as the class holds them without case.
// Properties (\p), class escapes (\w, \d, ...) and POSIX classes are not
// case-folded by PCRE2 and stay as they are. The result is the same for
// parts of the pattern under (?-i). Subjects are never changed.
//
// A case-insensitive back reference compares the captured text by PCRE2's
// folding; it is left as it is.

#include <string>
#include <string_view>

namespace seek {

struct CaseRulePatterns
{
    // For subjects that may hold KELVIN SIGN or LONG S.
    std::string anySubject;
    // For subjects that hold neither: k, K, s and S need no guard there,
    // which keeps PCRE2's literal optimisations for ASCII patterns.
    std::string withoutPartners;
};

// Rewrites a pattern that PCRE2 (8-bit, UTF) compiles, given as valid UTF-8
// with `captureGroups` capture groups. False when the pattern holds a
// construct the rewriting does not know (then nothing is written to `out`).
bool applyCaseRule(std::string_view pattern, unsigned captureGroups, CaseRulePatterns *out);

} // namespace seek
