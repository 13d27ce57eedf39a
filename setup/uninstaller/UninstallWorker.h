#pragma once

// The thread that removes the suite once the user has confirmed: it
// unregisters the shell extension, deletes the menu, desktop and autostart
// entries and the suite's registry values, stops the listed programs and
// deletes the items of the installer's delete lists (only those inside the
// install folder, and the listed files below the install prefix beside it:
// links, menu entries, icons, documentation), removes the install folder when it is empty, sends the
// reason survey, deletes the running user's suite folders (settings,
// cache, data, logs) and shows the desktop icons again. Progress rises 0, 5,
// 10, ... 35, then by 0.5 per deleted file up to at most 99, then 100; it
// is posted to the window (UninstallerMessages.h) unless the window has
// closed. Every step is tried whatever the earlier ones did; nothing is
// reported to the user and nothing is rolled back.

#include "UninstallJob.h"

#include "platform/duilib/UIWindow.h"

#include <QStringList>
#include <QThread>

class UninstallWorker : public QThread
{
    Q_OBJECT
public:
    UninstallWorker(const UninstallJob &job, DuiLib::WindowHandle window);
    ~UninstallWorker() override;

    float Progress() const { return m_progress; }
    QString InstalledVersion() const { return m_installedVersion; }

    // The worker of this process (null before one started and after Finish).
    static UninstallWorker *Current();
    // Waits at most `timeoutMs` for the worker; true (and the worker is
    // deleted) when it ended.
    static bool Finish(int timeoutMs);

    // How long the registration host may take to unregister the extension
    // before its files are deleted.
    static constexpr int kHostWaitMs = 10000;

protected:
    void run() override;

private:
    void Steps();
    void SetUninstallProgress(float value);
    void UnregisterShellExtension(const QString &folder);
    void RemoveShortcuts();
    void RemoveUserRecords();
    void RemoveInstallFolder(const QString &folder);
    void RemoveUpdateFiles(const QString &folder);
    void RemovePrefixFiles(const QString &folder);
    bool LoadDeleteLists(QStringList &items, const QString &folder);
    void DeleteListedItems(const QStringList &items, const QString &folder);
    int DeleteFolderRecursive(const QString &folder);

    UninstallJob m_job;
    DuiLib::WindowHandle m_window;
    float m_progress = 0;
    QString m_installedVersion;
};

// Deletes the suite's folders of the running user (platform/base/userfolders.h:
// configuration, cache, data with the downloaded tools, state with the
// logs), each with everything in it. A folder that is a link goes as a
// link; nothing a link points at is entered. The base folders they lie in
// (~/.config, ~/.local/share, ...) stay.
void RemoveUserSuiteFolders();

// Whether the main program beside the uninstaller (the last "Uninstall" of
// its path replaced by "norvo") is a 64-bit program.
bool IsMainProgram64Bit(const QString &uninstallerPath);
