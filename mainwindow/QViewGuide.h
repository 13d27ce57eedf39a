#pragma once

// The four-step first-run tour over the main window: it dims the window
// except for one highlighted workbench card, shows a small card beside it
// with the step's title and text, and walks the user through switching the
// desktop organiser on, quick search, quick access and the tool box. A
// click on the highlighted card or "下一步" moves on; "退出引导" or Escape
// ends the tour. While it runs, keys reach only the highlighted card and the
// guide's own card.

#include "mainwindow/GuideShade.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QCardWidgetKx;
class QLabel;
class QMainWindow;
class QPushButtonKx;
class QStackedWidget;
class QViewWork;

class QViewGuide : public QWidget
{
    Q_OBJECT

public:
    QViewGuide(QMainWindow *window, QViewWork *workbench, QStackedWidget *pages);
    ~QViewGuide() override;

    // Where the guide card goes and what the four shades cover, for the
    // area `area`, the highlight `highlight` (null: none) and the card size.
    struct Layout
    {
        QPoint cardPos;
        QRect shades[4]; // above, below, left, right; an empty one is hidden
    };
    static Layout computeLayout(const QRect &area, const QRect &highlight, const QSize &card);
    // The guide card's width for an area of `areaWidth`.
    static int cardWidth(int areaWidth);

    bool isActive() const { return m_active; }
    int step() const { return m_step; }
    bool inSwitchMode() const { return m_switchMode; }
    QWidget *currentTarget() const { return m_target; }
    QWidget *guideCard() const { return m_card; }
    QLabel *titleLabel() const { return m_title; }
    QPushButtonKx *nextButton() const { return m_next; }
    GuideShade *shade(int i) const { return m_shades[i]; }

public Q_SLOTS:
    void start();
    void advance();
    void finish();

Q_SIGNALS:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStep();
    void relayout();
    void relayoutLater();
    void cardClicked(int index);
    void organiserChanged(bool on);
    void clickNav(int id);

    QMainWindow *m_window = nullptr;
    QPointer<QCardWidgetKx> m_targets[4];
    QPointer<QCardWidgetKx> m_switchTarget;
    QPointer<QWidget> m_target;
    // Children of the guide's parent: the parent may delete them first.
    QPointer<GuideShade> m_shades[4];
    QWidget *m_card = nullptr;
    QLabel *m_stepLabels[4] = {};
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButtonKx *m_next = nullptr;
    int m_step = 0;
    bool m_active = false;
    bool m_switchMode = false;
};
