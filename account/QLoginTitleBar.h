#pragma once

// The blue header of the login dialog: a left-to-right gradient with the
// product logo, a title and a subtitle line, and a close button that closes
// the dialog window it was given (the dialog's result stays as it was).
// 78 px high; the dialog drags its window by it.

#include "widgets/QRoundWidget.h"

class QLabel;

class QLoginTitleBar : public QRoundWidget
{
public:
    // `dialog` is the Qt parent and the window the close button closes.
    explicit QLoginTitleBar(QWidget *dialog);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};
