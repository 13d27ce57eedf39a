#include "fileicons.h"

#include <QDir>

namespace platform {

namespace {

struct SpecialRow
{
    SpecialItem item;
    const char *parsingName;
};

const SpecialRow kSpecialItems[] = {
    {SpecialItem::Trash, "::{645FF040-5081-101B-9F08-00AA002F954E}"},
    {SpecialItem::Computer, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {SpecialItem::Home, "::{59031A47-3F72-44A7-89C5-5595FE6B30EE}"},
};

} // namespace

SpecialItem specialItemOf(const QString &parsingName)
{
    if (!parsingName.startsWith(QLatin1String("::")))
        return SpecialItem::None;
    for (const SpecialRow &row : kSpecialItems) {
        if (parsingName.compare(QLatin1String(row.parsingName), Qt::CaseInsensitive) == 0)
            return row.item;
    }
    return SpecialItem::None;
}

QString specialItemParsingName(SpecialItem item)
{
    for (const SpecialRow &row : kSpecialItems) {
        if (row.item == item)
            return QString::fromLatin1(row.parsingName);
    }
    return QString();
}

QString specialItemLocation(SpecialItem item)
{
    switch (item) {
    case SpecialItem::Trash: return QStringLiteral("trash:///");
    case SpecialItem::Computer: return QStringLiteral("/");
    case SpecialItem::Home: return QDir::homePath();
    case SpecialItem::None: break;
    }
    return QString();
}

QString specialItemDisplayName(SpecialItem item)
{
    switch (item) {
    case SpecialItem::Trash: return QStringLiteral("回收站");
    case SpecialItem::Computer: return QStringLiteral("此电脑");
    case SpecialItem::Home: return QDir::home().dirName();
    case SpecialItem::None: break;
    }
    return QString();
}

} // namespace platform
