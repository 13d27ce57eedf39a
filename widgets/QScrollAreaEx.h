#pragma once

// A frameless scroll area whose own bars are hidden; a fading floating bar
// (QSuspendedScrollBar) mirrors the vertical one over its right edge.

#include <QScrollArea>

class QSuspendedScrollBar;

class QScrollAreaEx : public QScrollArea
{
    Q_OBJECT

public:
    explicit QScrollAreaEx(QWidget *parent = nullptr);
    QSuspendedScrollBar *suspendedScrollBar() const { return m_bar; }

private:
    QSuspendedScrollBar *m_bar = nullptr;
};
