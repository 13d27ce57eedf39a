/*
 * Stores an ordered list of item paths as a JSON array of objects with an index and a path, and
 * reads it back as a map sorted by index. Writing turns the list into text first and replaces the
 * file only if its bytes differ. Reading answers a missing, empty or damaged file with an empty
 * map, so callers can't tell these cases apart from the result.
 */
#include "cards/CardItemOrder.h"

#include "cards/CardsLog.h"
#include "core/AtomicFile.h"
#include "core/JsonRead.h"

#include <QFile>

#include <json/json.h>

#include <string>

const char *const kItemOrderComputer = "computer";
const char *const kItemOrderRecycle = "recycle";
const char *const kItemOrderControl = "control";

QMap<int, QString> readItemOrderFile(const QString &path)
{
    QMap<int, QString> order;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return order;
    const QByteArray bytes = file.readAll();
    // A blank file counts as no order, without a warning or a kept copy.
    if (bytes.trimmed().isEmpty())
        return order;

    Json::Value root;
    QString why;
    const bool parsed = readJson(bytes, &root, &why);
    // A null root passes as an empty list, since itemOrderText writes null when there are no
    // paths.
    if (!parsed || !(root.isArray() || root.isNull())) {
        // The next save of the card writes its own order over this file:
        // keep the user's one beside it.
        if (parsed)
            why = QStringLiteral("the document is no list");
        const QString broken = path + QStringLiteral(".broken");
        QString error;
        if (writeFileAtomically(broken, bytes, &error))
            qCWarning(lcCards,
                      "item order %s is damaged (%s); the default order is used and the file was kept as %s",
                      qUtf8Printable(path), qUtf8Printable(why), qUtf8Printable(broken));
        else
            qCWarning(lcCards, "item order %s is damaged (%s) and no copy could be kept: %s", qUtf8Printable(path),
                      qUtf8Printable(why), qUtf8Printable(error));
        return order;
    }
    for (const Json::Value &entry : root) {
        if (!entry.isObject())
            continue;
        const Json::Value &p = entry["path"];
        const Json::Value &i = entry["index"];
        const QString itemPath = p.isString() ? QString::fromStdString(p.asString()) : QString();
        // An entry without an integer index falls to 0, and insert replaces an earlier value under
        // the same key: of two such entries only the later one stays.
        const int index = i.isInt() ? i.asInt() : 0;
        order.insert(index, itemPath);
    }
    return order;
}

QByteArray itemOrderText(const QStringList &paths)
{
    Json::Value root; // null until the first append
    for (int i = 0; i < paths.size(); ++i) {
        Json::Value entry(Json::objectValue);
        entry["index"] = i;
        entry["path"] = paths.at(i).toStdString();
        root.append(entry);
    }
    std::string text = root.toStyledString();
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return QByteArray::fromStdString(text);
}

bool writeItemOrderFile(const QString &path, const QStringList &paths, QString *error)
{
    // This failure leaves error untouched.
    if (path.isEmpty())
        return false;
    const QByteArray text = itemOrderText(paths);
    // Every start lists the cards' rows again, mostly in the order saved:
    // a file that holds the text already is not written again.
    QFile current(path);
    // Comparing sizes first spares the read when they differ. A missing file has size 0 while the
    // text holds at least a newline, so it goes on to be written.
    if (current.size() == text.size() && current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    return writeFileAtomically(path, text, error);
}
