#pragma once

// The regular expression of one regex term, compiled once per query and
// matched against UTF-8 names and paths as the catalogue stores them.
//
// QRegularExpression decides what the pattern means: it validates it, and
// its answer over the subject decoded to UTF-16, for the pattern under the
// engine's case rule (RegexCaseRule.h), is the answer. Where PCRE2's JIT is
// at hand, the same pattern is also compiled for PCRE2's 8-bit library with
// the options Qt gives PCRE2 for the expression (UTF, caseless, no Unicode
// properties), and matched on the bytes directly: no conversion and no match
// object per subject. A subject the 8-bit matcher cannot decide (bytes that
// are not UTF-8, a resource limit) goes to QRegularExpression.

#include <memory>
#include <string_view>

#include <QRegularExpression>

namespace seek {

class RegexMatcher
{
public:
    enum Backend {
        PreferUtf8Jit, // PCRE2's 8-bit JIT where it compiles, QRegularExpression otherwise
        QtOnly,        // QRegularExpression for every subject
    };

    // `pattern` is UTF-8; bytes that are not UTF-8 read as U+FFFD.
    explicit RegexMatcher(std::string_view pattern, Backend backend = PreferUtf8Jit);
    ~RegexMatcher();
    RegexMatcher(RegexMatcher &&other) noexcept;
    RegexMatcher &operator=(RegexMatcher &&other) noexcept;
    RegexMatcher(const RegexMatcher &) = delete;
    RegexMatcher &operator=(const RegexMatcher &) = delete;

    bool isValid() const { return m_valid; }
    // QRegularExpression's message for an invalid pattern.
    QString errorString() const { return m_expression.errorString(); }
    // The 8-bit JIT matcher is in use (for every subject that is UTF-8).
    bool usesUtf8Jit() const { return m_code != nullptr; }

    // Whether the expression finds a match anywhere in `subject`; false for
    // an invalid pattern. Several threads may match at once.
    bool matches(std::string_view subject) const;

private:
    bool matchesWithQt(std::string_view subject) const;

    QRegularExpression m_expression;
    struct Code;
    Code *m_code = nullptr; // the 8-bit JIT-compiled pattern, or null
    bool m_valid = false;
};

} // namespace seek
