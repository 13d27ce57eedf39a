#pragma once

// Finds a run of ASCII text that every match of a regular expression must
// contain, so that names without it can be skipped before the expression
// runs. Conservative: whenever the pattern uses a construct this reader does
// not follow (alternation, inline options, escapes with arguments, ...), it
// returns an empty string and every name goes to the expression.

#include <string>
#include <string_view>
#include <vector>

namespace seek {

// Every such run (folded A-Z -> a-z), longest first; empty when none is known.
std::vector<std::string> requiredRegexLiterals(std::string_view pattern);

// The longest of them, or empty.
std::string requiredRegexLiteral(std::string_view pattern);

} // namespace seek
