/*
 * Holds the one installed set of catalogue functions; lookups call through it afresh and give
 * empty results until it is set.
 */
#include "QuickAccessTools.h"

namespace {

QuickAccessTools &installed()
{
    static QuickAccessTools tools;
    return tools;
}

} // namespace

void setQuickAccessTools(QuickAccessTools tools)
{
    installed() = std::move(tools);
}

QList<QuickAccessTool> quickAccessToolList()
{
    return installed().list ? installed().list() : QList<QuickAccessTool>();
}

QuickAccessTool quickAccessToolInfo(int id)
{
    for (const QuickAccessTool &tool : quickAccessToolList())
        if (tool.id == id)
            return tool;
    return QuickAccessTool();
}

bool openQuickAccessTool(int id, const QString &title)
{
    // Id -1 is rejected here, before the installed function sees it.
    return id != -1 && installed().open && installed().open(id, title);
}
