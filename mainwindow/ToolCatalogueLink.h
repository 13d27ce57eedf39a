#pragma once

// How the pages of the main window reach the tool catalogue: the rows they
// show (the workbench's office scenes, the tool box's tiles) and who opens a
// tool. By default the rows are the tool manager's catalogue and a tool opens
// through the tool-package manager; install() puts other sources in their
// place (an empty function brings the default back).

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

// One row of the tool catalogue as the pages read it.
struct CatalogueTool
{
    int toolId = -1;
    QString iconPath;
    QString name;
    QString description;
    QString problem;   // the office problem the tool solves; empty for tools without a scene
    QColor lightColor; // background of the tile's icon box
};

namespace toolcatalogue {

using Rows = std::function<QList<CatalogueTool>()>;
using Opener = std::function<void(int toolId, QWidget *parent, const QString &source)>;

void install(Rows rows, Opener opener);
// The rows in catalogue order.
QList<CatalogueTool> toolList();
// The row of the id, or a row with id -1 and empty texts.
CatalogueTool toolInfo(int toolId);
void openTool(int toolId, QWidget *parent, const QString &source);

} // namespace toolcatalogue
