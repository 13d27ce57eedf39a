#include "cards/CardItemOrder.h"

#include "core/AtomicFile.h"

#include <QFile>

#include <json/json.h>

#include <memory>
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
    const std::string text = QString::fromUtf8(bytes).toStdString();
    if (text.empty())
        return order;

    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    builder["allowComments"] = true;
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        return order;
    if (!root.isArray())
        return order;
    for (const Json::Value &entry : root) {
        if (!entry.isObject())
            continue;
        const Json::Value &p = entry["path"];
        const Json::Value &i = entry["index"];
        const QString itemPath = p.isString() ? QString::fromStdString(p.asString()) : QString();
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
    if (path.isEmpty())
        return false;
    return writeFileAtomically(path, itemOrderText(paths), error);
}
