#pragma once

// The About dialog: the product name, the program version (marked as a test
// build when the settings say so) and links to the user agreement and the
// privacy policy on the product web site, which open in the default browser
// and leave the dialog open. Fixed 360 x 220 content; only the title bar's
// close button closes it. Opened modally with exec() on the caller's stack.

#include "widgets/frameless/QDialogEx.h"

class QLabel;
class QPushButtonKx;

class QDialogAbout : public QDialogEx
{
    Q_OBJECT

public:
    explicit QDialogAbout(QWidget *parent);

    QLabel *versionLabel() const { return m_version; }
    QPushButtonKx *agreementButton() const { return m_agreement; }
    QPushButtonKx *privacyButton() const { return m_privacy; }

    // "版本 V3.07.009", or "测试版 V3.07.009" in a test build.
    static QString versionText(bool testBuild);

private:
    QLabel *m_version = nullptr;
    QPushButtonKx *m_agreement = nullptr;
    QPushButtonKx *m_privacy = nullptr;
};
