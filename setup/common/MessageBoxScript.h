#pragma once

// Answers message boxes by script (tests and unattended runs): while a
// script is installed, every box is built and shown as usual, recorded, and
// then answered with the next scripted result by pressing the button the
// user would press (6 btn_ok, 7 btn_no, 8 closing the box). A box with no
// scripted answer left is closed (8).

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class CMessageBox;

struct ShownMessageBox
{
    QString text;
    QString caption;
    quint32 style = 0;
    QString iconFile;
    QString okText;
    QString noText;
    bool okVisible = false;
    bool noVisible = false;
    bool captionVisible = false;
    QSize clientSize;   // the box without its shadow, pixels
    int tipsHeight = 0; // fixed height of txt_tips, 96-DPI pixels
    int dpi = 96;
    bool shownOnGuiThread = false;
    int result = 0;
};

class MessageBoxScript
{
public:
    explicit MessageBoxScript(QList<int> answers = {});
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript &) = delete;
    MessageBoxScript &operator=(const MessageBoxScript &) = delete;

    void Append(int answer);
    // Called with each live box before it is answered (screenshots, checks).
    void SetInspector(std::function<void(CMessageBox &)> inspector);
    QList<ShownMessageBox> Shown() const;

    // The installed script (null when boxes wait for the user).
    static MessageBoxScript *Current();
    // Records and answers `box`; called by ShowMessageBox inside the box's
    // modal loop.
    void Answer(CMessageBox &box, quint32 style, const QString &text, const QString &caption);

private:
    struct Private;
    Private *d;
};
