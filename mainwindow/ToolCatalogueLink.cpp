/*
 * Answers the pages' catalogue calls through two replaceable functions. Each call checks the
 * installed function and falls back to the tool managers when it is empty, so install() takes
 * effect from the next call on.
 */
#include "ToolCatalogueLink.h"

#include "tools/QToolManager.h"
#include "tools/QToolPackageManager.h"

namespace toolcatalogue {
namespace {

Rows &rows()
{
    // Built on first use, so it is ready even during another file's static initialisation.
    static Rows r;
    return r;
}

Opener &opener()
{
    static Opener o;
    return o;
}

// The program's own catalogue, for pages that no other source was installed for.
QList<CatalogueTool> catalogueRows()
{
    QList<CatalogueTool> list;
    for (const ToolInfo &info : QToolManager::instance()->toolList())
        list << CatalogueTool{info.id,          info.icon,     info.name,
                              info.description, info.scenario, QColor(info.backgroundColor)};
    return list;
}

} // namespace

void install(Rows list, Opener open)
{
    rows() = std::move(list);
    opener() = std::move(open);
}

QList<CatalogueTool> toolList()
{
    return rows() ? rows()() : catalogueRows();
}

CatalogueTool toolInfo(int toolId)
{
    // Asks for the whole list on each lookup; the first row with the id wins.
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
        QToolPackageManager::instance()->openTool(toolId, parent, source);
}

} // namespace toolcatalogue
