#pragma once

// One row of the message-centre list: an unread dot and accent bar, a bold
// title, a wrapping summary and a time line, in a white rounded card that
// lightens under the pointer. A click (press and release inside) emits
// clicked(). Rows are at least 68 px high and grow with the summary.
// Texts are shown as plain text: server texts never turn into markup.

#include <QString>
#include <QWidget>

class QLabel;

class QMessageItemKx : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY timeTextChanged)
    Q_PROPERTY(bool unread READ isUnread WRITE setUnread NOTIFY unreadChanged)

public:
    explicit QMessageItemKx(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString summary() const;
    void setSummary(const QString &summary);
    QString timeText() const;
    void setTimeText(const QString &timeText);
    bool isUnread() const { return m_unread; }
    void setUnread(bool unread);
    bool isHovered() const { return m_hovered; }

    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void titleChanged(QString title);
    void summaryChanged(QString summary);
    void timeTextChanged(QString timeText);
    void unreadChanged(bool unread);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshHeight();

    bool m_unread = false;
    bool m_hovered = false;
    bool m_pressed = false;
    QWidget *m_dot = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
};
