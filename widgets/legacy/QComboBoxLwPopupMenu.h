#pragma once

#include <QWidget>

class QComboBoxLwPopupList;
class QScrollArea;
class QSuspendedScrollBar;

// The popup window of the older combo box: a shadowed white panel (26 px
// shadow bands) holding the row list in a scroll area with the overlay bar.
// It reports the chosen row with signalSelected (-1 when closed without a
// choice) exactly once per opening.
class QComboBoxLwPopupMenu : public QWidget
{
    Q_OBJECT
public:
    // Uses the given list or makes a new one; the popup owns it.
    explicit QComboBoxLwPopupMenu(QComboBoxLwPopupList *list = nullptr);
    ~QComboBoxLwPopupMenu() override;

    QComboBoxLwPopupList *list() const { return m_list; }
    QScrollArea *scrollArea() const { return m_scroll; }
    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }
    int result() const { return m_result; }
    void scrollToTop();

signals:
    void signalSelected(int nRow);
    void signalQuit();

public slots:
    void slot_quit_eventloop(int nRow);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sizeList();

    QComboBoxLwPopupList *m_list;
    QScrollArea *m_scroll;
    QSuspendedScrollBar *m_bar;
    bool m_closed = false;
    int m_result = -1;
};
