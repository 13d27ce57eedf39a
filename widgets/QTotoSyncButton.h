#pragma once

// The sync button of the to-do card's title bar: a cloud with a small pair of
// arrows that turns anticlockwise while a sync runs. The button is disabled
// exactly while it is syncing.

#include "widgets/QPushButtonKx.h"

class QTotoSyncButton : public QPushButtonKx
{
    Q_OBJECT

public:
    explicit QTotoSyncButton(QWidget *parent = nullptr);

    void setSyncing(bool on);
    bool isSyncing() const { return m_timer->isActive(); }
    int rotation() const { return m_rotation; }
    void setIconColor(const QString &colorName);

public slots:
    void slotTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rotation = 360;
    QTimer *m_timer = nullptr;
    QString m_iconColor = QStringLiteral("#FFFFFF");
};
