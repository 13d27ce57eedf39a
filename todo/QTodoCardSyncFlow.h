#pragma once

// When the to-do card has the to-do manager load, save and synchronise, and
// what it shows meanwhile. Modes passed to startSyncTask (the same number
// comes back as nCmd when the task ends):
//   0  every local edit, through QTodoManager::saveChanges (save only)
//   1  the card's start, a login or a logout: reload (and sync when logged in)
//   2  the title bar's sync button with a logged-in user
//   3  leaving or deactivating the card, group changes, the end of a save
//      that a group change waited for
// Loads (1, 2) show the loading page until the task that satisfies them
// ends; the sync button spins whenever a load or sync runs for a logged-in
// user. Only one task runs at a time, so a request that arrives while one
// runs is remembered and started when it ends: a reload first, then the
// user's sync, then the card's sync after a save. The user's own sync ends
// with a toast saying how it went.
//
// GUI thread only; reaches the manager and the card through the two
// interfaces it is given (neither owned).

#include <QString>

class ITodoSyncControl;
class ITodoSyncView;

class QTodoCardSyncFlow
{
public:
    QTodoCardSyncFlow(ITodoSyncControl *control, ITodoSyncView *view);

    // The card was built: loading page, and the first load unless one runs.
    void start();
    // QTodoManager::sigSyncFinished.
    void taskFinished(int ret, int nCmd);
    // QUserManager::sigUserStatusChanged; acts on 3 (logged in) and 4 (out).
    void userStatusChanged(int status);
    // The title bar's sync button.
    void syncButtonPressed();
    // A group was added, renamed or deleted.
    void requestSync();
    // The mouse left the card, or its window lost activation, with no inline
    // editor open.
    void cardLeft();

    bool reloadPending() const { return m_reloadPending; }
    bool syncPending() const { return m_syncPending; }
    bool userSyncPending() const { return m_userSyncPending; }

    // The toast after the user's own sync (mode 2), or after a load that met
    // a server copy of another account.
    static QString resultText(int ret, bool localKept);
    // The one notice of damaged document files, naming their kept copies.
    static QString damagedText(const QStringList &brokenCopies);
    // What a save refused for the document's size says, and what a new
    // to-do refused for it.
    static QString tooLargeText();
    static QString fullText();

private:
    void startCardSync();

    ITodoSyncControl *m_control;
    ITodoSyncView *m_view;
    bool m_reloadPending = false;   // a mode-1 task starts when the running one ends
    bool m_syncPending = false;     // a mode-3 sync starts when the running save ends
    bool m_userSyncPending = false; // a mode-2 sync starts when the running task ends
};
