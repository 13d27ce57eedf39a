/*
 * Sorts a list of result ids, or gets a presorted order ready, and answers with a signal that
 * carries the request's generation and the time taken. The slots keep no state between calls and
 * drop no old request, so comparing generations is left to the receiver.
 */
#include "search/engine/SortWorker.h"

#include <QElapsedTimer>

#include "search/engine/Database.h"
#include "search/engine/ResultSort.h"

SortWorker::SortWorker(QObject *parent)
    : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<FileIdListPtr>("FileIdListPtr");
        qRegisterMetaType<seek::Database *>("seek::Database*");
        return true;
    }();
    Q_UNUSED(registered);
}

int SortWorker::sortKeyForColumn(int column)
{
    switch (column) {
    case 2: return seek::SortByPath;
    case 3: return seek::SortBySize;
    case 4: return seek::SortByModified;
    // Unknown columns sort by name, like column 1.
    default: return seek::SortByName;
    }
}

void SortWorker::sort(seek::Database *db, FileIdListPtr file_ids, int column, int order, qulonglong generation)
{
    QElapsedTimer timer;
    timer.start();
    FileIdListPtr sorted = seek::sortFileIds(db, file_ids, sortKeyForColumn(column), order != 0);
    Q_EMIT sortFinished(generation, sorted, timer.elapsed());
}

void SortWorker::prepareIndexedSort(seek::Database *db, int column, qulonglong generation)
{
    QElapsedTimer timer;
    timer.start();
    if (db) {
        // Comes first for every column; those other than 2, 3 and 4 get nothing more.
        db->tryEnsureSearchIndex(true);
        if (column == 2)
            db->ensurePathOrder();
        else if (column == 3)
            db->ensureSizeOrder();
        else if (column == 4)
            db->ensureDateOrder();
    }
    // Sent for a null catalogue too, so the request still gets its answer.
    Q_EMIT indexedSortReady(generation, timer.elapsed());
}
