// Evaluation of a query tree against one record: the AND / OR / NOT walk and
// the test of each term type.

#include "search/engine/QueryNode.h"

#include <QString>

#include "search/engine/MatchCandidate.h"
#include "search/engine/MatchContext.h"
#include "search/engine/PathResolver.h"
#include "search/engine/TextMatch.h"

namespace seek {

namespace {

// "*X*" with a middle free of wildcards, at least 3 bytes.
bool isStarWrappedLiteral(const std::string &p)
{
    return p.size() >= 3 && p.front() == '*' && p.back() == '*'
        && p.find_first_of("*?", 1) == p.size() - 1;
}

bool containsText(std::string_view haystack, const QueryNode &term)
{
    if (term.caseless)
        return haystack.find(term.text) != std::string_view::npos;
    return containsCaseInsensitive(haystack, term.text);
}

bool extensionEquals(std::string_view name, const std::string &ext)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return ext.empty();
    const std::string_view have = name.substr(dot + 1);
    if (have.size() != ext.size())
        return false;
    for (size_t k = 0; k < have.size(); ++k) {
        if (kAsciiFold[(unsigned char)have[k]] != kAsciiFold[(unsigned char)ext[k]])
            return false;
    }
    return true;
}

// Fills a per-thread buffer with the text, so that ASCII names need no
// allocation per record.
const QString &subjectFor(std::string_view text)
{
    thread_local QString buffer;
    if (isAscii(text)) {
        buffer.resize(int(text.size()));
        QChar *out = buffer.data();
        for (size_t k = 0; k < text.size(); ++k)
            out[k] = QLatin1Char(text[k]);
    } else {
        buffer = QString::fromUtf8(text.data(), int(text.size()));
    }
    return buffer;
}

bool regexMatches(std::string_view subject, const MatchContext::CompiledRegex *compiled)
{
    if (!compiled || !compiled->valid)
        return false;
    // Every match holds the literal; a subject without it (compared with A-Z
    // folded, as the expression compares ASCII letters) cannot match. UTF-8
    // needs no decoding for this: its multi-byte sequences hold no ASCII.
    if (!compiled->literal.empty() && (compiled->literalForAll || isAscii(subject))
        && !containsFolded(subject.data(), subject.size(), compiled->literal))
        return false;
    return compiled->expression.match(subjectFor(subject)).hasMatch();
}

bool termMatches(const QueryNode &term, MatchCandidate &c, const MatchContext &context)
{
    const FileRecord &rec = c.record();
    switch (term.termType) {
    case MatchAll:
        return true;
    case MatchNone:
        return false;
    case NameWildcard:
        if (isStarWrappedLiteral(term.text))
            return containsCaseInsensitive(c.name(), std::string_view(term.text).substr(1, term.text.size() - 2));
        return wildcardMatch(c.name(), term.text);
    case NameContains:
        return containsText(c.name(), term);
    case PathContains:
        return containsText(c.fullPath(), term);
    case PathWildcard:
        return wildcardMatch(c.fullPath(), term.text);
    case ParentWildcard:
        return wildcardMatch(c.parentPath(), term.text);
    case ExtensionEquals:
        return extensionEquals(c.name(), term.text);
    case SizeGreater:
        return !rec.isDirectory() && rec.size > term.value;
    case SizeLess:
        return !rec.isDirectory() && rec.size < term.value;
    case SizeEquals:
        return !rec.isDirectory() && rec.size == term.value;
    case ModifiedAtLeast:
        return uint64_t(rec.mtime) >= term.value;
    case ModifiedAtMost:
        return rec.mtime != 0 && uint64_t(rec.mtime) <= term.value;
    case CreatedAtLeast:
        return uint64_t(rec.ctime) >= term.value;
    case CreatedAtMost:
        return rec.ctime != 0 && uint64_t(rec.ctime) <= term.value;
    case FilesOnly:
        return !rec.isDirectory();
    case FoldersOnly:
        return rec.isDirectory();
    case RegexName:
        return regexMatches(c.name(), context.regex(term.text));
    case RegexPath:
        return regexMatches(c.fullPath(), context.regex(term.text));
    case UnderFolders: {
        const std::vector<std::string> &roots = context.folderList(term.text);
        if (c.resolver())
            return isUnderAnyRoot(*c.resolver(), c.id(), roots);
        const std::string &path = c.fullPath();
        for (const std::string &root : roots) {
            if (isUnderRoot(path, root))
                return true;
        }
        return false;
    }
    default:
        return true;
    }
}

} // namespace

bool QueryNode::matches(const QueryNode &node, MatchCandidate &candidate, const MatchContext &context)
{
    switch (node.kind) {
    case Term:
        return termMatches(node, candidate, context);
    case And:
        for (const QueryNode &child : node.children) {
            if (!matches(child, candidate, context))
                return false;
        }
        return true;
    case Or:
        for (const QueryNode &child : node.children) {
            if (matches(child, candidate, context))
                return true;
        }
        return false;
    case Not:
        return node.children.empty() || !matches(node.children.front(), candidate, context);
    default:
        return true;
    }
}

} // namespace seek
