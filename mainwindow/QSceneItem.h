#pragma once

// A tile of the workbench's office-scenes panel: the tool's icon, its name
// and "→ " with the problem it solves. The page opens the tile's tool on a click.

#include "widgets/QCardWidgetKx.h"

// One tool of the office-scenes panel.
struct SceneTool
{
    int toolId = -1;
    QString iconPath;
    QString name;
    QString problem; // the problem the tool solves; rows without one are not shown
};

class QSceneItem : public QCardWidgetKx
{
    Q_OBJECT

public:
    QSceneItem(const SceneTool &info, QWidget *parent = nullptr);
    const SceneTool &info() const { return m_info; }

private:
    SceneTool m_info;
};

