#pragma once

#include <QMargins>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The program's own tooltip and toast window.
//
// Two shared windows exist for the whole program, created on first use and
// kept until exit: the light bubble (kind 0, also used for every kind but 2)
// shown near the pointer, and the dark toast (kind 2) that callers place
// themselves, usually centred over a widget (see measureText()). Kind 1 is a
// dim box drawn in the light window.
//
// A popup with a duration above 0 hides itself after that many milliseconds;
// otherwise it stays until hidden. hideText() hides the light window only, so
// a toast always runs its time.
class QTooltipsEx : public QWidget
{
    Q_OBJECT
public:
    explicit QTooltipsEx(QWidget *parent = nullptr);

    static QTooltipsEx *instance(int kind);
    static void showText(const QString &text, const QPoint &globalPos, const QMargins &margins = QMargins(),
                         int durationMs = 2000, int kind = 0);
    static void showStyledText(const QString &text, const QPoint &globalPos, const QMargins &margins = QMargins(),
                               int durationMs = 2000, int kind = 0);
    static void hideText();
    // The window size that the text needs in a window of the kind.
    static QSize measureText(int kind, const QString &text, const QMargins &margins = QMargins());

    void popupText(const QString &text, int durationMs, int kind, const QPoint &pos);
    void popupStyledText(const QString &text, int durationMs, int kind, const QPoint &pos);

    QString text() const { return m_text; }
    int kind() const { return m_kind; }
    bool isStyled() const { return m_styled; }
    QMargins textMargins() const { return m_textMargins; }
    void setTextMargins(const QMargins &margins) { m_textMargins = margins; }
    QMargins customMargins() const { return m_customMargins; }
    void setCustomMargins(const QMargins &margins) { m_customMargins = margins; }
    QTimer *hideTimer() { return &m_timer; }
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyKindFlags(int kind);
    void popup(const QString &text, int durationMs, int kind, const QPoint &pos, bool styled);
    static bool hasAny(const QMargins &m);

    QString m_text;
    int m_kind = 0;
    bool m_styled = false;
    QMargins m_textMargins{18, 14, 18, 14};
    QMargins m_customMargins;
    QTimer m_timer;
    QLabel *m_label;
    QVBoxLayout *m_layout;
};
