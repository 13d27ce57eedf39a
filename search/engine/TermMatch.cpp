// Evaluation of a query tree against one record: the AND / OR / NOT walk and
// the test of each term type.

#include "search/engine/QueryNode.h"

#include "search/engine/MatchCandidate.h"
#include "search/engine/MatchContext.h"
#include "search/engine/PathResolver.h"
#include "search/engine/PreparedQuery.h"
#include "search/engine/TextMatch.h"

namespace seek {

namespace {

// "*X*" with a middle free of wildcards, at least 3 bytes.
bool isStarWrappedLiteral(const std::string &p)
{
    // The search from index 1 must first hit a wildcard at the closing star. "*ab*" finds it at 3,
    // the last index, and passes; "*a*b*" finds one at 2 and fails, as does "***", whose middle is
    // itself a star.
    return p.size() >= 3 && p.front() == '*' && p.back() == '*' && p.find_first_of("*?", 1) == p.size() - 1;
}

// Compares what follows the last dot, so ".bashrc" has the extension "bashrc" and "a.tar.gz" has
// "gz".
bool extensionEquals(std::string_view name, const std::string &ext)
{
    const size_t dot = name.rfind('.');
    // A name without a dot, or with one only at its end, counts as having no extension and matches
    // an empty `ext` alone.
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

// A null or invalid expression matches nothing, so a Not above such a term holds for each record.
bool regexMatches(std::string_view subject, const MatchContext::CompiledRegex *compiled)
{
    if (!compiled || !compiled->valid)
        return false;
    // Every match holds the literal; a subject without it (compared with A-Z
    // folded, as the expression compares ASCII letters, and only with ASCII
    // ones) cannot match. UTF-8 needs no decoding for this: its multi-byte
    // sequences hold no ASCII.
    if (!compiled->literals.empty()) {
        // All literals have to be present; the first one missing settles the answer without
        // running the matcher.
        for (const std::string &literal : compiled->literals) {
            if (!containsFolded(subject.data(), subject.size(), literal))
                return false;
        }
    }
    return compiled->matcher.matches(subject);
}

// Substring test of a contains term or of the middle of "*X*".
bool containsNeedle(std::string_view haystack, const PreparedTerm &t)
{
    // The flag leads to a plain byte search without folding. The middle of "*X*" does not take
    // this way and goes on to the folding searches below.
    if (t.node->caseless && !t.starWrapped)
        return haystack.find(t.needle) != std::string_view::npos;
    // `containsFolded` folds only the haystack, so it must get `folded`, not `needle`.
    if (t.asciiNeedle)
        return containsFolded(haystack.data(), haystack.size(), t.folded);
    return containsCaseInsensitive(haystack, t.needle);
}

} // namespace

// Does the work that depends on the term alone, so that `testTerm` can repeat cheaply for many
// records. It keeps pointers to the node and to data handed out by the context, so both must
// outlive the prepared term.
PreparedTerm::PreparedTerm(const QueryNode &term, const MatchContext &context)
    : node(&term)
{
    switch (term.termType) {
    case NameWildcard:
        // "*abc*" becomes a substring search for "abc", which spares the general wildcard matcher.
        // Other patterns leave `needle` empty and are matched from the node's text.
        starWrapped = isStarWrappedLiteral(term.text);
        if (starWrapped)
            needle = term.text.substr(1, term.text.size() - 2);
        break;
    case NameContains:
    case PathContains: needle = term.text; break;
    case RegexName:
    case RegexPath: regex = context.regex(term.text); break;
    case UnderFolders: folders = &context.folderList(term.text); break;
    default: break;
    }
    asciiNeedle = isAscii(needle);
    if (asciiNeedle) {
        folded = needle;
        for (char &ch : folded)
            ch = char(kAsciiFold[(unsigned char)ch]);
    }
}

// Tests one record against a term prepared beforehand. The text tests ask the candidate for the
// name, the parent path or the full path, whichever the term type needs; the others read the
// record's fields.
bool testTerm(const PreparedTerm &t, MatchCandidate &c)
{
    const QueryNode &term = *t.node;
    const FileRecord &rec = c.record();
    switch (term.termType) {
    case MatchAll: return true;
    case MatchNone: return false;
    case NameWildcard:
        if (t.starWrapped)
            return containsNeedle(c.name(), t);
        return wildcardMatch(c.name(), term.text);
    case NameContains: return containsNeedle(c.name(), t);
    case PathContains: return containsNeedle(c.fullPath(), t);
    case PathWildcard: return wildcardMatch(c.fullPath(), term.text);
    case ParentWildcard: return wildcardMatch(c.parentPath(), term.text);
    case ExtensionEquals: return extensionEquals(c.name(), term.text);
    // A folder fails all three size tests whatever its stored size, so a Not around one of them
    // lets folders through.
    case SizeGreater: return !rec.isDirectory() && rec.size > term.value;
    case SizeLess: return !rec.isDirectory() && rec.size < term.value;
    case SizeEquals: return !rec.isDirectory() && rec.size == term.value;
    case ModifiedAtLeast: return uint64_t(rec.mtime) >= term.value;
    // A time of 0 is kept out here, since 0 would otherwise pass as earlier than any limit. With a
    // limit of 1000, a time of 900 passes and 0 does not. The "at least" tests need no such check:
    // 0 passes them only when the limit is 0.
    case ModifiedAtMost: return rec.mtime != 0 && uint64_t(rec.mtime) <= term.value;
    case CreatedAtLeast: return uint64_t(rec.ctime) >= term.value;
    case CreatedAtMost: return rec.ctime != 0 && uint64_t(rec.ctime) <= term.value;
    case FilesOnly: return !rec.isDirectory();
    case FoldersOnly: return rec.isDirectory();
    case RegexName: return regexMatches(c.name(), t.regex);
    case RegexPath: return regexMatches(c.fullPath(), t.regex);
    case UnderFolders: {
        static const std::vector<std::string> none;
        const std::vector<std::string> &roots = t.folders ? *t.folders : none;
        // With a resolver the test goes by record id and the full path is not asked for; without
        // one, the path text is compared with each root. An empty root list matches nothing in
        // that loop.
        if (c.resolver())
            return isUnderAnyRoot(*c.resolver(), c.id(), roots);
        const std::string &path = c.fullPath();
        for (const std::string &root : roots) {
            if (isUnderRoot(path, root))
                return true;
        }
        return false;
    }
    default: return true;
    }
}

// Walks the tree recursively and stops at the first child that decides the result. An And without
// children is true, an Or without children is false.
bool QueryNode::matches(const QueryNode &node, MatchCandidate &candidate, const MatchContext &context)
{
    switch (node.kind) {
    // The term is prepared anew for each call, that is, for each record. A loop over many records
    // can keep its own `PreparedTerm` objects and call `testTerm` directly.
    case Term: return testTerm(PreparedTerm(node, context), candidate);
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
    // Only the first child is negated; a Not without children holds.
    case Not: return node.children.empty() || !matches(node.children.front(), candidate, context);
    default: return true;
    }
}

} // namespace seek
