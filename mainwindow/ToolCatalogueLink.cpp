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

QList<CatalogueTool> toolList()
{
    return rows() ? rows()() : QList<CatalogueTool>();
}

CatalogueTool toolInfo(int toolId)
{
    for (const CatalogueTool &entry : toolList()) {
        if (entry.toolId == toolId)
            return entry;
    }
    return CatalogueTool();
}

void openTool(int toolId, QWidget *parent, const QString &source)
{
    if (opener())
        opener()(toolId, parent, source);
    else
        qCDebug(lcMainWindow) << "no tool opener for tool" << toolId;
}

} // namespace toolcatalogue
