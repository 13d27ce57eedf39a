#pragma once

// The dialog of a long-running transfer: a title, a line with a message, a
// highlighted target and a percentage, a thin animated progress bar, an
// optional second detail line, and a row with a status text, a Cancel button
// and an optional "后台下载" (continue in the background) button.
//
// It is shown window-modal but not through exec(): the owner keeps the
// pointer, sets the four public flags, calls buildBody() once, feeds texts
// and progress, and reacts to the two signals. The dialog deletes itself on
// close. Cancel emits signalCancelOrCloseBtnClicked(1) and closes with 7;
// the window system cannot close it (Alt+F4 does nothing).
//
// Every label shows plain text, so file names and server texts are never
// taken as markup.

#include <QString>

#include "widgets/frameless/QDialogEx.h"

class QLabel;
class QProgressLw;
class QPushButtonKx;
class QRoundWidget;

class QProgressMessageDialog : public QDialogEx
{
    Q_OBJECT

public:
    QProgressMessageDialog(QWidget *parent, const QString &title);

    // Set between construction and buildBody().
    bool cancelEnabled = true; // false disables the Cancel button
    bool hasCancelButton = true;
    bool hasBackgroundButton = false;
    bool hasButtonRow = true; // false: no buttons and a growing height

    void buildBody();
    // Without details: `text` in the status line (elided in the middle to
    // 280 px). With details: `text` in the detail line (330 px) and `second`
    // in the status line. The full text is the tool tip of an elided line.
    void setMessage(const QString &text, const QString &second = QString());
    void setProgress(int value);
    // Shows the detail line; once only.
    void expandDetails();
    void setCloseButtonHidden(bool hidden);
    void setBackgroundButtonHidden(bool hidden);

    // The owner writes these texts directly.
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *targetLabel() const { return m_targetLabel; }
    QLabel *percentLabel() const { return m_percentLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *detailLabel() const { return m_detailLabel; }
    QProgressLw *progressBar() const { return m_progressBar; }
    QPushButtonKx *cancelButton() const { return m_cancelButton; }
    QPushButtonKx *backgroundButton() const { return m_backgroundButton; }
    QWidget *detailRow() const { return m_detailRow; }
    bool detailsExpanded() const { return m_detailsExpanded; }

signals:
    void signalCancelOrCloseBtnClicked(int);
    void signalBackgroundBtnClicked();

public slots:
    void slotBtnCloseClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QRoundWidget *m_panel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButtonKx *m_cancelButton = nullptr;
    QPushButtonKx *m_backgroundButton = nullptr;
    QWidget *m_buttonGap = nullptr;
    bool m_detailsExpanded = false;
    bool m_built = false;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_targetLabel = nullptr;
    QLabel *m_percentLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_detailLabel = nullptr;
    QProgressLw *m_progressBar = nullptr;
    QString m_title;
    QWidget *m_detailRow = nullptr;
    QWidget *m_totalRow = nullptr;
    QWidget *m_detailGap = nullptr;
};
