/*
 * Hands two callbacks to toolcatalogue::install. One builds a new list of rows from the tool
 * manager at each call, so it follows the manager's current list; the other passes an open request
 * to the package manager. Neither captures any state.
 */
#include "mainwindow/MainWindowToolCatalogue.h"

#include "mainwindow/ToolCatalogueLink.h"
#include "tools/QToolManager.h"
#include "tools/QToolPackageManager.h"

#include <QColor>

void installToolCatalogue()
{
    toolcatalogue::install(
        [] {
            QList<ToolEntry> rows;
            for (const ToolInfo &info : QToolManager::instance()->toolList()) {
                ToolEntry row;
                row.toolId = info.id;
                row.iconPath = info.icon;
                row.name = info.name;
                row.description = info.description;
                row.problem = info.scenario;
                row.lightColor = QColor(info.backgroundColor);
                rows.append(row);
            }
            return rows;
        },
        [](int toolId, QWidget *parent, const QString &source) {
            QToolPackageManager::instance()->openTool(toolId, parent, source);
        });
}
