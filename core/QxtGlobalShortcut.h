#pragma once

// QxtGlobalShortcut binds one key sequence to one system-wide hot key and
// emits activated() whenever the key is pressed, whichever program has the
// focus. Hot keys go through platform/hotkeys.h; the key presses come back
// through one native event filter shared by every instance.
//
// A (key, modifiers) pair is bound by at most one instance of the process; a
// second one fails like a conflict with another program. A key that has no
// virtual-key code (qtKeyToVirtualKey answers 0) is refused. Use on the GUI
// thread only.

#include <QKeySequence>
#include <QObject>

class QCoreApplication;
class QxtGlobalShortcutPrivate;

// The virtual-key code of a Qt key (letters, digits, space, the keypad
// operators, editing and cursor keys, F1-F24); 0 for any other key.
unsigned qtKeyToVirtualKey(int qtKey);

class QxtGlobalShortcut : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(QKeySequence shortcut READ shortcut WRITE setShortcut)

public:
    explicit QxtGlobalShortcut(QObject *parent = nullptr);
    QxtGlobalShortcut(QCoreApplication *application, QObject *parent);
    ~QxtGlobalShortcut() override;

    // Unbinds the current binding, then binds `shortcut`. A non-zero
    // `nativeKeyOverride` is bound as the virtual key instead of the
    // sequence's key (only the sequence's modifiers are used then).
    // `noRepeat`: a held key activates once. False when the key cannot be
    // mapped, is bound already, or the system refuses it; nothing is bound
    // then.
    bool setShortcut(const QKeySequence &shortcut, unsigned nativeKeyOverride = 0, bool noRepeat = false);
    // The bound key with its modifiers (only the modifiers when bound
    // through an override); empty when unbound.
    QKeySequence shortcut() const;
    // Releases the binding; false when nothing was bound or the system did
    // not release it (the binding is forgotten either way).
    bool unsetShortcut();
    // Whether a key or an override is bound.
    bool isBound() const;
    // The virtual key bound through an override; 0 when none.
    unsigned nativeKeyOverride() const;
    // Whether the binding activates once per press (see setShortcut).
    bool isNoRepeat() const;

    bool isEnabled() const;

public Q_SLOTS:
    void setEnabled(bool enabled = true);
    void setDisabled(bool disabled = true);

Q_SIGNALS:
    void activated();

private:
    friend class QxtGlobalShortcutPrivate;
    QxtGlobalShortcutPrivate *m_private;
    QCoreApplication *m_application;
};
