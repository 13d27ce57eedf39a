/*
 * Recognises fresh items by name or by comparing folder snapshots, and remembers for a limited
 * time which folders expect one. Folder keys passed to the table must come from pathKey, because
 * the lookup compares them exactly. The clock and the table have separate mutexes, which are never
 * held together.
 */
#include "NewItemRename.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace NewItemRename {

namespace {

// The mutex and the table are allocated once and never deleted, so calls during static destruction
// at exit still find them.
std::mutex &tableMutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

QHash<QString, qint64> &expectedFolders()
{
    static QHash<QString, qint64> *table = new QHash<QString, qint64>;
    return *table;
}

std::mutex g_clockMutex;
std::function<qint64()> g_clock;

} // namespace

bool looksNewlyCreated(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    // The trailing space matters: "new folder" matches, "Newton.txt" does not.
    if (fileName.startsWith(QStringLiteral("新建"))
        || fileName.startsWith(QLatin1String("New "), Qt::CaseInsensitive)
        || fileName.contains(QStringLiteral("快捷方式")))
        return true;
    return fileName.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)
           && fileName.contains(QLatin1String("Shortcut"), Qt::CaseInsensitive);
}

QString pathKey(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QSet<QString> folderEntrySnapshot(const QString &folder)
{
    QSet<QString> keys;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        keys.insert(pathKey(dir.filePath(name)));
    return keys;
}

// The clock runs with its mutex held, so a test clock must not call newItemClock or
// setNewItemClockForTests itself.
qint64 newItemClock()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch();
}

void setNewItemClockForTests(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

void expectNewItemsIn(const QString &folderKey)
{
    if (folderKey.isEmpty())
        return;
    // Expired folders are dropped here, which keeps the table from growing. Set at 1000, an entry
    // gets the deadline 11000: it still counts at 11000 and is expired at 11001. Expecting the
    // folder again replaces its deadline.
    const qint64 now = newItemClock();
    std::lock_guard<std::mutex> lock(tableMutex());
    QHash<QString, qint64> &table = expectedFolders();
    for (auto it = table.begin(); it != table.end();) {
        if (it.value() < now)
            it = table.erase(it);
        else
            ++it;
    }
    table.insert(folderKey, now + kFolderExpectationMs);
}

bool isExpectingNewItems(const QString &folderKey)
{
    const qint64 now = newItemClock();
    std::lock_guard<std::mutex> lock(tableMutex());
    const auto it = expectedFolders().constFind(folderKey);
    return it != expectedFolders().constEnd() && it.value() >= now;
}

void stopExpectingNewItems(const QString &folderKey)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    expectedFolders().remove(folderKey);
}

void clearExpectedFoldersForTests()
{
    std::lock_guard<std::mutex> lock(tableMutex());
    expectedFolders().clear();
}

} // namespace NewItemRename
