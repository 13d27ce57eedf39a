#include "ToolCatalogueLink.h"

#include "mainwindow/MainWindowLog.h"

namespace toolcatalogue {
namespace {

Rows &rows()
{
    static Rows r;
    return r;
}

Opener &opener()
{
    static Opener o;
    return o;
}

} // namespace

void install(Rows list, Opener open)
{
    rows() = std::move(list);
    opener() = std::move(open);
}

QList<ToolEntry> toolList()
{
    return rows() ? rows()() : QList<ToolEntry>();
}

ToolEntry toolInfo(int toolId)
{
    for (const ToolEntry &entry : toolList()) {
        if (entry.toolId == toolId)
            return entry;
    }
    return ToolEntry();
}

void openTool(int toolId, QWidget *parent, const QString &source)
{
    if (opener())
        opener()(toolId, parent, source);
    else
        qCDebug(lcMainWindow) << "no tool opener for tool" << toolId;
}

} // namespace toolcatalogue
