#pragma once

// What a partition card's collaborators (drops, drags, menus, item actions,
// row order, custom-folder state) see of their card: its kind, whether it
// is torn down, its rows and item view, the name filter, and the two
// questions about items every collaborator asks. The card implements it;
// a test can stand in a small fake over a real view and real rows.
// GUI thread only.

#include <QList>
#include <QString>

class DesktopFileRow;
class DesktopFileView;
struct QFileData;

class QCardContext
{
public:
    virtual ~QCardContext() = default;

    // The partition's kind (CardFilterType).
    virtual int cardType() const = 0;
    // Once true, nothing of the card may start again.
    virtual bool isTornDown() const = 0;
    // The card's rows in the card's order (special rows first).
    virtual const QList<DesktopFileRow *> &rows() const = 0;
    virtual DesktopFileView *listView() const = 0;
    // The name filter as typed in the bottom bar, trimmed.
    virtual QString filterText() const = 0;
    // Whether an item belongs to this card's kind.
    virtual bool belongsToCard(const QFileData &item) const = 0;
    // The ordinary row of a path (compared exactly); null for none.
    virtual DesktopFileRow *rowForPath(const QString &path) const = 0;
};
