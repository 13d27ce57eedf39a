#pragma once

// The frame of one page of the main window: the page background "#F5F7FB"
// with only the bottom-right corner rounded (radius 8, where it meets the
// window's edge) and a scroll area whose widget is named "ScrollAreaWidget".
// A page builds its content into contentLayout(), below its title.

#include "widgets/QRoundWidget.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

class QViewPage : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewPage(const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }

private:
    QLabel *m_title = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
};
