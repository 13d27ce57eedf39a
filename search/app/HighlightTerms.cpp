/*
 * Collects what a parsed query looks for and finds those parts in a drawn text. collect() walks
 * the query tree and sorts its terms into five lists. highlightRanges() then searches the lists
 * that fit a name or a path and passes the raw hits through mergeRanges(), because hits of
 * different terms may overlap.
 */
#include "search/app/HighlightTerms.h"

#include <algorithm>

#include "search/engine/QueryNode.h"

void HighlightTerms::clear()
{
    nameTerms.clear();
    pathTerms.clear();
    extensionTerms.clear();
    nameRegexes.clear();
    pathRegexes.clear();
}

bool HighlightTerms::isEmpty() const
{
    return nameTerms.isEmpty() && pathTerms.isEmpty() && extensionTerms.isEmpty() && nameRegexes.isEmpty()
           && pathRegexes.isEmpty();
}

// "*foo?bar*" gives "foo" and "bar". The pieces are later searched for one by one, so their order
// and distance in the pattern play no part in the highlight.
QStringList HighlightTerms::literalPieces(const QString &pattern)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
            // Neighbouring wildcards, or one at the start, would otherwise add empty pieces.
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// Adds to the lists without emptying them, which the recursion depends on; call clear() before
// collecting a new query.
void HighlightTerms::collect(const seek::QueryNode &node)
{
    switch (node.kind) {
    case seek::And:
    case seek::Or:
        for (const seek::QueryNode &child : node.children)
            collect(child);
        return;
    case seek::Not: return; // negated terms are never highlighted
    default: break;
    }
    if (node.text.empty())
        return;
    const QString text = QString::fromStdString(node.text);
    auto addRegex = [&text](QVector<QRegularExpression> &list) {
        // An expression that does not compile is dropped, so it highlights nothing and the other
        // terms still work.
        const QRegularExpression expression(text, QRegularExpression::CaseInsensitiveOption);
        if (expression.isValid())
            list.append(expression);
    };
    switch (node.termType) {
    case seek::NameWildcard: nameTerms += literalPieces(text); break;
    case seek::NameContains: nameTerms.append(text); break;
    case seek::PathContains: pathTerms.append(text); break;
    case seek::PathWildcard:
    case seek::ParentWildcard: pathTerms += literalPieces(text); break;
    case seek::ExtensionEquals: extensionTerms.append(text); break;
    case seek::RegexName: addRegex(nameRegexes); break;
    case seek::RegexPath: addRegex(pathRegexes); break;
    default: break;
    }
}

HighlightRanges HighlightTerms::highlightRanges(const QString &text, bool isPath) const
{
    HighlightRanges ranges;
    if (text.isEmpty())
        return ranges;
    for (const QString &term : isPath ? pathTerms : nameTerms) {
        // An empty term would be found at the same place again and again, and the loop below would
        // not end.
        if (term.isEmpty())
            continue;
        // Occurrences do not overlap: the search goes on after each one.
        for (int at = text.indexOf(term, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(term, at + term.size(), Qt::CaseInsensitive))
            ranges.append({at, at + int(term.size())});
    }
    if (!isPath && !extensionTerms.isEmpty()) {
        // In "report.PDF" the dot is at 6, so the term "pdf" gives the range 7 to 10, without the
        // dot.
        const int dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && extensionTerms.contains(text.mid(dot + 1), Qt::CaseInsensitive))
            ranges.append({dot + 1, int(text.size())});
    }
    for (const QRegularExpression &expression : isPath ? pathRegexes : nameRegexes) {
        QRegularExpressionMatchIterator it = expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // An expression such as "a*" also matches the empty text between characters; those
            // hits have nothing to draw.
            if (match.capturedLength() > 0)
                ranges.append({match.capturedStart(), match.capturedEnd()});
        }
    }
    return mergeRanges(ranges);
}

HighlightRanges HighlightTerms::mergeRanges(HighlightRanges ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const HighlightRange &a, const HighlightRange &b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    HighlightRanges merged;
    for (const HighlightRange &range : ranges) {
        // With the ranges sorted by start, comparing with the last merged one is enough. 0-3 and
        // 3-5 become 0-5, while 0-3 and 4-5 stay apart. The larger end is kept because a range may
        // lie wholly inside the one before it, as 2-4 in 0-9.
        if (merged.isEmpty() || range.start > merged.last().end)
            merged.append(range);
        else
            merged.last().end = std::max(merged.last().end, range.end);
    }
    return merged;
}
