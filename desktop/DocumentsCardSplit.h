#pragma once

// The documents card split into a folders card and a files card, and merged
// back, on the host's PartitionCardSet (given at construction). Each switch
// keeps the partition files of the side it leaves as backups beside the
// originals (".split.bak" for the documents card, ".merged.bak" for the
// folders and files cards), so that switching back brings the earlier
// geometry and settings back. GUI thread only.

#include <QObject>
#include <QRect>

class PartitionCardSet;

class DocumentsCardSplit : public QObject
{
    Q_OBJECT

public:
    explicit DocumentsCardSplit(PartitionCardSet &cards, QObject *parent = nullptr);

    // The folders and files cards become one documents card: where it was
    // before the last split, else beside the applications card, with the
    // folders card's lock, fold and item style. Nothing without both cards
    // or with a documents card.
    void merge();
    // The documents card becomes a folders and a files card: from their
    // backups where there are usable ones, else stacked beside the
    // applications card. Nothing without a documents card or with either of
    // the other two.
    void split();

private:
    // Where a documents card goes back to: its place before the last split,
    // else beside the applications card.
    QRect mergedDocsGeometry() const;
    QRect besideAppsCardGeometry() const;

    PartitionCardSet &m_cards;
};
