#pragma once

// QShortcutManager owns the program's three system-wide hot keys: open the
// quick search (kind 0, setting Shortcut/QuickOpen), open the quick-access
// panel (kind 1, Shortcut/FrequentPanel) and toggle the partitions on top of
// all windows (kind 2, Shortcut/DesktopPeek; bound only while the desktop
// organiser wants it, see setDesktopPeekActive). It binds them from the
// settings, reports keys held by other programs as one message
// (sigRegisterConflict) and re-emits each press as one of its own signals.
//
// Before registerShortcuts nothing is bound and setShortcut refuses kinds 0
// and 1 (so a settings change is refused) and accepts kind 2 without binding.
// A failed change keeps the previous key bound. Where no hot key can be bound
// at all (no X11 display, Wayland) nothing is reported as a conflict and a
// change is taken as the setting without binding. Use on the GUI thread only.

#include <QKeySequence>
#include <QObject>

#include <functional>

class QxtGlobalShortcut;

class QShortcutManager : public QObject
{
    Q_OBJECT

public:
    enum Kind { QuickSearch = 0, FrequentPanel = 1, DesktopPeek = 2 };

    // Where registerShortcuts and setDesktopPeekActive read the key of a
    // kind; by default the three hot-key settings of the settings file.
    using ShortcutSource = std::function<QKeySequence(int kind)>;

    static QShortcutManager *instance();

    // The program uses instance(); tests make their own.
    explicit QShortcutManager(QObject *parent = nullptr);
    ~QShortcutManager() override;

    void setShortcutSource(ShortcutSource source);
    // Makes this manager the one that the settings' three hot-key setters
    // ask before they store a new key (instance() does this for itself).
    void bindToSettings();

    // Binds the quick-search and quick-access-panel keys (creating the
    // shortcut objects on the first call) and, when the organiser wants
    // it, the peek key; emits sigRegisterConflict once listing every key
    // that could not be bound.
    void registerShortcuts();
    // Binds `kind` to `sequence`. False when the key is refused (the
    // previous key stays bound, and with `reportConflict` the conflict is
    // reported). An empty sequence unbinds and answers true.
    bool setShortcut(int kind, const QKeySequence &sequence, bool reportConflict);
    // The desktop organiser wants (or no longer wants) the peek key.
    void setDesktopPeekActive(bool active);

    bool isDesktopPeekActive() const { return m_peekActive; }
    bool isRegistered() const { return m_registered; }
    // The shortcut object of a kind; null before registerShortcuts (and for
    // the peek key where the desktop has no peek).
    QxtGlobalShortcut *shortcutObject(int kind) const;

Q_SIGNALS:
    void sigRegisterConflict(QString sText);
    void sigShortcutDesktopPeek();
    void sigShortcutQuickSearch();
    void sigShortcutFrequentPanel();

private:
    QKeySequence settingFor(int kind) const;
    bool bindPeek(const QKeySequence &sequence);
    bool bindPanelKey(QxtGlobalShortcut *shortcut, const QKeySequence &sequence);

    QxtGlobalShortcut *m_quickSearch = nullptr;
    QxtGlobalShortcut *m_frequentPanel = nullptr;
    QxtGlobalShortcut *m_desktopPeek = nullptr;
    bool m_peekActive = false;
    bool m_registered = false;
    bool m_created = false;
    ShortcutSource m_source;
};
