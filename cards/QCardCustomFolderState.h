#pragma once

// A custom partition's card follows its organise folder through the custom
// root monitor: it registers the folder (once), takes every listing of it
// as its rows in listing order, and shows the unavailable page (no rows)
// when the monitor reports the folder gone, until a listing of it comes
// again. Without a folder the page shows at once and nothing is registered.
//
// This state keeps the folder the card registered, whether the folder is
// unavailable, the monitor it registered with, and the widgets of the
// unavailable page; what the card does with a listing and with the page
// comes back through Callbacks. GUI thread only.

#include "core/QFileData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CustomRootMonitorService;
class QCardContext;
class QDeskSettingManger;
class QLabel;
class QWidget;

class QCardCustomFolderState : public QObject
{
    Q_OBJECT

public:
    struct Callbacks
    {
        // The monitor to follow the folder with; null while the program
        // shuts down.
        std::function<CustomRootMonitorService *()> rootMonitor;
        // Makes the card's rows equal to the (already filtered) listing.
        std::function<void(const QList<QFileData> &list)> applyListing;
        // Brings the unavailable page to the front.
        std::function<void()> showUnavailablePage;
    };

    QCardCustomFolderState(QCardContext &card, const QDeskSettingManger &settings, Callbacks callbacks);

    // The unavailable page, with `eventFilter` on its parts (the card's
    // right-click menu works there too).
    QWidget *buildPage(QWidget *parent, QObject *eventFilter);
    // The page's colours; `textStyle` is the style sheet of the card's
    // state texts.
    void applyColors(const QString &textStyle);

    // Registers the organise folder with the monitor and follows it.
    // Returns the monitor, or null while the program shuts down.
    CustomRootMonitorService *start();
    // Disconnects from the monitor and gives the registered folder back.
    void stop();
    // The folder the card registered (as its rules hold it); empty for none.
    QString customRoot() const { return m_customRoot; }
    bool isUnavailable() const { return m_unavailable; }
    void showRootInvalid();
    QLabel *pathLabel() const { return m_pathLabel; }

public slots:
    // The monitor's reports (roots normalised, normalizeDirPath).
    void listingChanged(QString rootNorm, QList<QFileData> list);
    void rootInvalid(QString rootNorm);

private:
    // normalizeDirPath of the organise folder in the partition's rules.
    QString normalizedOrganizeDir() const;

    QCardContext &m_card;
    const QDeskSettingManger &m_settings;
    Callbacks m_callbacks;
    QString m_customRoot;
    bool m_unavailable = false;
    QPointer<CustomRootMonitorService> m_monitor;
    QWidget *m_banner = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
};
