#pragma once

// A tile of the workbench's office-scenes panel: the tool's icon, its name
// and "→ " with the problem it solves. The page opens the tile's tool on a click.

#include "mainwindow/ToolCatalogueLink.h"
#include "widgets/QCardWidgetKx.h"

class QSceneItem : public QCardWidgetKx
{
    Q_OBJECT

public:
    QSceneItem(const CatalogueTool &info, QWidget *parent = nullptr);
    const CatalogueTool &info() const { return m_info; }

private:
    CatalogueTool m_info;
};
