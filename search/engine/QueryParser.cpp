/*
 * Turns a query string into a tree of QueryNode by recursive descent. parseSequence joins its
 * parts with And, parseOrGroup joins primaries with Or, parsePrimary handles ! and <...>, and
 * parseTerm cuts out one term for classifyTerm. They share m_pos, which moves forward through the
 * text, and m_valid, which once cleared stops the loops and makes parse give up the tree for one
 * MatchNone. So a b|c d becomes And(a,Or(b,c),d).
 */
#include "search/engine/QueryParser.h"

#include <utility>
#include <vector>

namespace seek {

namespace {

// isspace() in the C locale; bytes of 0x80 and above are never blanks, so
// Unicode spaces such as U+3000 stay ordinary characters.
inline bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string asciiLower(std::string s)
{
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

// U+FF0A FULLWIDTH ASTERISK, as typed by Chinese input methods.
void replaceFullWidthAsterisk(std::string &s)
{
    static const char fw[] = "\xEF\xBC\x8A";
    size_t pos = 0;
    while ((pos = s.find(fw, pos, 3)) != std::string::npos) {
        s.replace(pos, 3, 1, '*');
        ++pos;
    }
}

bool onlyStars(const std::string &s)
{
    for (char c : s) {
        if (c != '*')
            return false;
    }
    return true;
}

// Whether the term read so far is a "regex:" term (the modifier in any case).
bool isRegexModifier(const std::string &text)
{
    return text.size() >= 6 && asciiLower(text.substr(0, 6)) == "regex:";
}

} // namespace

// m_text is a reference, so the string must outlive the parser.
QueryParser::QueryParser(const std::string &text)
    : m_text(text)
{}

void QueryParser::skipBlanks()
{
    while (m_pos < m_text.size() && isBlank((unsigned char)m_text[m_pos]))
        ++m_pos;
}

QueryNode QueryParser::parse()
{
    m_pos = 0;
    m_valid = true;
    QueryNode root = parseSequence(0);
    // Text is left over when a > has no <, as in a>b, because parseSequence stops there without
    // consuming it.
    if (!m_valid || m_pos != m_text.size())
        return QueryNode::makeTerm(MatchNone);
    return root;
}

QueryNode QueryParser::parseSequence(int depth)
{
    std::vector<QueryNode> groups;
    while (m_valid && !atEnd()) {
        skipBlanks();
        if (atEnd() || m_text[m_pos] == '>')
            break;
        groups.push_back(parseOrGroup(depth));
    }
    // An empty query and an empty <> set no condition, so they become MatchAll and not an And
    // without children.
    if (groups.empty())
        return QueryNode::makeTerm(MatchAll);
    return QueryNode::makeGroup(And, std::move(groups));
}

QueryNode QueryParser::parseOrGroup(int depth)
{
    std::vector<QueryNode> primaries;
    primaries.push_back(parsePrimary(depth));
    while (m_valid) {
        skipBlanks();
        if (atEnd() || m_text[m_pos] != '|')
            break;
        ++m_pos;
        primaries.push_back(parsePrimary(depth));
    }
    return QueryNode::makeGroup(Or, std::move(primaries));
}

QueryNode QueryParser::parsePrimary(int depth)
{
    // Bounds the recursion, so a long run of ! cannot use up the stack. A term under 31 levels of
    // ! or < is read, one under 32 is refused.
    if (depth >= MaxDepth) {
        m_valid = false;
        return QueryNode::makeTerm(MatchNone);
    }
    skipBlanks();
    if (!atEnd() && m_text[m_pos] == '!') {
        ++m_pos;
        QueryNode node;
        node.kind = Not;
        node.children.push_back(parsePrimary(depth + 1));
        return node;
    }
    if (!atEnd() && m_text[m_pos] == '<') {
        ++m_pos;
        QueryNode inner = parseSequence(depth + 1);
        skipBlanks();
        // A > missing at the end of the text is accepted: <a b reads like <a b>.
        if (!atEnd() && m_text[m_pos] == '>')
            ++m_pos;
        return inner;
    }
    return parseTerm();
}

QueryNode QueryParser::parseTerm()
{
    // Just a quote in first place switches modifiers off. Later quotes only protect blanks and
    // operators, so ext:"a b" is still an extension term, and a"b c"d gives the text ab cd.
    const bool quoted = !atEnd() && m_text[m_pos] == '"';
    bool inQuotes = false;
    std::string text;
    while (!atEnd()) {
        const char c = m_text[m_pos];
        // In a regular expression "|" is its alternation, not an OR of terms.
        const bool alternation = c == '|' && !quoted && isRegexModifier(text);
        if (!inQuotes && (isBlank((unsigned char)c) || c == '<' || c == '>' || (c == '|' && !alternation)))
            break;
        ++m_pos;
        if (c == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        text.push_back(c);
    }
    // Reached for a| or a lone !. Clearing m_valid also ends the callers' loops, which would
    // otherwise stay on a character that no one consumes. An empty pair of quotes passes.
    if (text.empty() && !quoted) {
        m_valid = false;
        return QueryNode::makeTerm(MatchNone);
    }
    return classifyTerm(std::move(text), quoted);
}

QueryNode QueryParser::classifyTerm(std::string text, bool quoted)
{
    bool pathTerm = false;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && !quoted) {
        const std::string prefix = asciiLower(text.substr(0, colon + 1));
        const std::string rest = text.substr(colon + 1);
        if (prefix == "regex:")
            return QueryNode::makeTerm(RegexName, rest);
        if (prefix == "ext:" || prefix == "extension:") {
            std::vector<QueryNode> items;
            size_t start = 0;
            // ext:.jpg;png gives Or(Ext"jpg",Ext"png"). A lone ext: still makes one item, with
            // empty text.
            while (true) {
                const size_t semi = rest.find(';', start);
                std::string item =
                    rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
                if (!item.empty() && item[0] == '.')
                    item.erase(0, 1);
                items.push_back(QueryNode::makeTerm(ExtensionEquals, std::move(item)));
                if (semi == std::string::npos)
                    break;
                start = semi + 1;
            }
            return QueryNode::makeGroup(Or, std::move(items));
        }
        if (prefix == "file:" || prefix == "folder:") {
            QueryNode kindTerm = QueryNode::makeTerm(prefix == "file:" ? FilesOnly : FoldersOnly);
            if (rest.empty())
                return kindTerm;
            std::vector<QueryNode> both;
            both.push_back(std::move(kindTerm));
            // Passing true keeps a second modifier from being read, so file:ext:txt looks for
            // files whose name contains ext:txt.
            both.push_back(classifyTerm(rest, true));
            return QueryNode::makeGroup(And, std::move(both));
        }
        if (prefix == "path:") {
            text = rest;
            pathTerm = true;
        }
    }
    // Paths here are "/"-separated, so a slash anywhere makes a path term.
    if (text.find('/') != std::string::npos)
        pathTerm = true;

    // Must come before the tests below, so that a full-width asterisk counts as a wildcard. Regex
    // and extension terms have returned by now and keep theirs.
    replaceFullWidthAsterisk(text);

    if (text.empty() || onlyStars(text))
        return QueryNode::makeTerm(MatchAll);
    const bool wild = text.find_first_of("*?") != std::string::npos;
    if (wild)
        return QueryNode::makeTerm(pathTerm ? PathWildcard : NameWildcard, std::move(text));
    return QueryNode::makeTerm(pathTerm ? PathContains : NameContains, std::move(text));
}

QueryNode parseQuery(const std::string &text)
{
    return QueryParser(text).parse();
}

} // namespace seek
