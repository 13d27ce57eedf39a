#pragma once

#include <QWidget>

class QStackedWidget;
class TabBarKx;

// A tab widget of the Kx look: a painted tab strip over a stacked page area.
// Pages are owned by the stack. currentChanged() fires only on a real change
// made through setCurrentIndex() or a click on another tab (and once when the
// first page is inserted into a stack whose current index is not 0).
class QTabWidgetKx : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
public:
    explicit QTabWidgetKx(QWidget *parent = nullptr);

    // index is clamped to 0..count(); returns the index used.
    int insertTab(int index, QWidget *page, const QString &title);
    int addTab(QWidget *page, const QString &title) { return insertTab(count(), page, title); }
    int count() const;
    int currentIndex() const;
    QWidget *widget(int index) const;
    TabBarKx *tabBar() const { return m_bar; }
    QSize sizeHint() const override;

public slots:
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    TabBarKx *m_bar;
    QStackedWidget *m_stack;
};
