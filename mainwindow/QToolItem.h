#pragma once

// One tile of the tool-box page: the tool's icon in its light colour, its
// name and description, and "打开 ▸" while the pointer is over the tile.

#include "mainwindow/ToolCatalogueLink.h"
#include "widgets/QCardWidgetKx.h"

class QLabel;

class QToolItem : public QCardWidgetKx
{
    Q_OBJECT

public:
    QToolItem(const CatalogueTool &info, QWidget *parent = nullptr);
    const CatalogueTool &info() const { return m_info; }
    QLabel *hoverLabel() const { return m_hover; }

public Q_SLOTS:
    void slotCardHover(bool bHover);

private:
    CatalogueTool m_info;
    QLabel *m_hover = nullptr;
};
