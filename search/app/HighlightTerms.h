#pragma once

// The terms of a parsed query that the result rows highlight: name and path
// texts, extensions and regular expressions, taken from the query tree
// (terms under a NOT node never count). highlightRanges() gives the parts of
// a drawn name or path they match.

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace seek {
class QueryNode;
}

// Characters [start, end) of a drawn text.
struct HighlightRange
{
    int start = 0;
    int end = 0;
    bool operator==(const HighlightRange &other) const { return start == other.start && end == other.end; }
};
using HighlightRanges = QVector<HighlightRange>;

struct HighlightTerms
{
    QStringList nameTerms;      // NameContains, and the literal pieces of NameWildcard
    QStringList pathTerms;      // PathContains, and the literal pieces of PathWildcard and ParentWildcard
    QStringList extensionTerms; // ExtensionEquals
    QVector<QRegularExpression> nameRegexes; // RegexName, valid ones only
    QVector<QRegularExpression> pathRegexes; // RegexPath, valid ones only

    void clear();
    bool isEmpty() const;
    // Appends the terms of the tree below `node`.
    void collect(const seek::QueryNode &node);

    // Every match in the text (names, or paths with isPath), case-insensitive,
    // sorted and merged.
    HighlightRanges highlightRanges(const QString &text, bool isPath) const;
    // Sorted by start, then end; overlapping and touching ranges merged.
    static HighlightRanges mergeRanges(HighlightRanges ranges);
    // The non-empty runs between the characters * and ? of a pattern.
    static QStringList literalPieces(const QString &pattern);
};
