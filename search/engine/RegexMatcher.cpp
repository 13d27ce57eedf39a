#include "search/engine/RegexMatcher.h"

#include <algorithm>
#include <string>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "search/engine/RegexCaseRule.h"
#include "search/engine/TextMatch.h"

namespace seek {

namespace {

// What the 8-bit matcher of one thread needs besides the pattern: one
// match block (a single pair: only whether there is a match counts), a
// match context and a JIT stack that grows as far as QRegularExpression's
// own, made once per thread and kept for every later match.
struct ThreadMatchState
{
    pcre2_match_data *data = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;

    ThreadMatchState()
    {
        data = pcre2_match_data_create(1, nullptr);
        context = pcre2_match_context_create(nullptr);
        stack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
        if (context && stack)
            pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~ThreadMatchState()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    ThreadMatchState(const ThreadMatchState &) = delete;
    ThreadMatchState &operator=(const ThreadMatchState &) = delete;
    bool usable() const { return data && context && stack; }
};

ThreadMatchState &threadMatchState()
{
    thread_local ThreadMatchState state;
    return state;
}

// Whether UTF-8 text holds KELVIN SIGN (E2 84 AA) or LONG S (C5 BF). Both
// sequences start with a lead byte, so in UTF-8 they are always those
// characters.
bool holdsPartnerOutsideAscii(std::string_view text)
{
    for (size_t k = 0; k + 1 < text.size(); ++k) {
        const unsigned char c = (unsigned char)text[k];
        if ((c == 0xE2 && k + 2 < text.size() && (unsigned char)text[k + 1] == 0x84
             && (unsigned char)text[k + 2] == 0xAA)
            || (c == 0xC5 && (unsigned char)text[k + 1] == 0xBF))
            return true;
    }
    return false;
}

pcre2_code *compileForJit(const std::string &pattern)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), PCRE2_SIZE(pattern.size()),
                      PCRE2_UTF | PCRE2_CASELESS | PCRE2_NEVER_BACKSLASH_C, &error, &errorOffset, nullptr);
    if (code && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_code_free(code);
        code = nullptr;
    }
    return code;
}

bool jitAvailable()
{
    static const bool available = [] {
        uint32_t jit = 0;
        return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit != 0;
    }();
    return available;
}

} // namespace

struct RegexMatcher::Code
{
    pcre2_code *withoutPartners = nullptr; // for subjects without KELVIN SIGN and LONG S
    pcre2_code *anySubject = nullptr;      // for the others; may be the same code
    ~Code()
    {
        if (anySubject != withoutPartners)
            pcre2_code_free(anySubject);
        pcre2_code_free(withoutPartners);
    }
};

RegexMatcher::RegexMatcher(std::string_view pattern, Backend backend)
{
    const QString text = QString::fromUtf8(pattern.data(), int(pattern.size()));
    m_expression = QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
    m_valid = m_expression.isValid();
    if (!m_valid)
        return;
    // The pattern under the engine's case rule (RegexCaseRule.h). A pattern
    // the rewriting does not read is matched as it is.
    const QByteArray utf8 = text.toUtf8();
    CaseRulePatterns rule;
    if (applyCaseRule(std::string_view(utf8.constData(), size_t(utf8.size())),
                      unsigned(std::max(0, m_expression.captureCount())), &rule)) {
        QRegularExpression ruled(QString::fromUtf8(rule.anySubject.data(), int(rule.anySubject.size())),
                                 QRegularExpression::CaseInsensitiveOption);
        if (ruled.isValid()) {
            m_expression = std::move(ruled);
        } else {
            rule.anySubject = rule.withoutPartners = utf8.toStdString();
        }
    } else {
        rule.anySubject = rule.withoutPartners = utf8.toStdString();
    }
    // Compile now, once, rather than on the first match of some scan thread.
    m_expression.optimize();
    if (backend != PreferUtf8Jit || !jitAvailable())
        return;

    // The patterns with the options QRegularExpression passes to PCRE2 for a
    // case-insensitive expression. \C (one code unit) means a byte here and
    // a UTF-16 unit there, so a pattern with it is left to QRegularExpression.
    pcre2_code *withoutPartners = compileForJit(rule.withoutPartners);
    if (!withoutPartners)
        return;
    pcre2_code *anySubject =
        rule.anySubject == rule.withoutPartners ? withoutPartners : compileForJit(rule.anySubject);
    if (!anySubject) {
        pcre2_code_free(withoutPartners);
        return;
    }
    m_code = new Code;
    m_code->withoutPartners = withoutPartners;
    m_code->anySubject = anySubject;
}

RegexMatcher::~RegexMatcher()
{
    delete m_code;
}

RegexMatcher::RegexMatcher(RegexMatcher &&other) noexcept
    : m_expression(std::move(other.m_expression))
    , m_code(other.m_code)
    , m_valid(other.m_valid)
{
    other.m_code = nullptr;
    other.m_valid = false;
}

RegexMatcher &RegexMatcher::operator=(RegexMatcher &&other) noexcept
{
    if (this != &other) {
        delete m_code;
        m_expression = std::move(other.m_expression);
        m_code = other.m_code;
        m_valid = other.m_valid;
        other.m_code = nullptr;
        other.m_valid = false;
    }
    return *this;
}

bool RegexMatcher::matches(std::string_view subject) const
{
    if (!m_valid)
        return false;
    if (m_code) {
        ThreadMatchState &state = threadMatchState();
        if (state.usable()) {
            int rc;
            if (isAscii(subject)) {
                // ASCII is UTF-8 and holds neither partner outside ASCII: the
                // fast entry, which skips the UTF check.
                rc = pcre2_jit_match(m_code->withoutPartners, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                     subject.size(), 0, 0, state.data, state.context);
            } else {
                // QString::fromUtf8 drops one byte order mark at the start,
                // so the expression never sees it.
                std::string_view text = subject;
                if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
                    text.remove_prefix(3);
                const pcre2_code *code =
                    holdsPartnerOutsideAscii(text) ? m_code->anySubject : m_code->withoutPartners;
                // Checks that the subject is UTF-8 before it runs the JIT code.
                rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, state.data,
                                 state.context);
            }
            // 0 is a match with more groups than the one pair kept.
            if (rc >= 0)
                return true;
            if (rc == PCRE2_ERROR_NOMATCH)
                return false;
            // Not UTF-8 (QRegularExpression reads such bytes as U+FFFD), or
            // a limit reached: QRegularExpression decides.
        }
    }
    return matchesWithQt(subject);
}

bool RegexMatcher::matchesWithQt(std::string_view subject) const
{
    // A per-thread buffer, so that ASCII subjects need no allocation.
    thread_local QString buffer;
    if (isAscii(subject)) {
        buffer.resize(int(subject.size()));
        QChar *out = buffer.data();
        for (size_t k = 0; k < subject.size(); ++k)
            out[k] = QLatin1Char(subject[k]);
    } else {
        buffer = QString::fromUtf8(subject.data(), int(subject.size()));
    }
    return m_expression.match(buffer).hasMatch();
}

} // namespace seek
