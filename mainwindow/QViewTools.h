#pragma once

// The tool-box page ("急救工具箱"): the catalogue's tools as tiles in three
// titled sections of two columns; a click asks the tool service to open the
// tool. The tiles are built once from the catalogue; a login repaints them.

#include "widgets/QRoundWidget.h"

#include <QList>

class QToolItem;

class QViewTools : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewTools(QWidget *parent = nullptr);
    QList<QToolItem *> items() const { return m_items; }

public Q_SLOTS:
    void slotUserStatusChanged(int status);
    void slotUserInfoChanged();
    void slotToolClicked();

private:
    QList<QToolItem *> m_items;
};
