#pragma once

// Sorts result ids by a result-table column on the sort thread, and makes
// the catalogue's presorted orders ready for the virtual "every record"
// results. Driven by queued calls, answers by queued signals.

#include <QMetaType>
#include <QObject>

#include "search/engine/Database.h"
#include "search/engine/FileIdList.h"

Q_DECLARE_METATYPE(seek::Database *)

class SortWorker : public QObject
{
    Q_OBJECT
public:
    explicit SortWorker(QObject *parent = nullptr);

    // Table column (1 name, 2 path, 3 size, 4 modified) -> sort key.
    static int sortKeyForColumn(int column);

Q_SIGNALS:
    void sortFinished(qulonglong generation, FileIdListPtr sorted_ids, qlonglong elapsedMs);
    void indexedSortReady(qulonglong generation, qlonglong elapsedMs);

public Q_SLOTS:
    void sort(seek::Database *db, FileIdListPtr file_ids, int column, int order, qulonglong generation);
    void prepareIndexedSort(seek::Database *db, int column, qulonglong generation);
};
