/*
 * Maps Qt keys to virtual-key codes, registers them as hot keys with the platform layer and turns
 * presses into activated(). setShortcut() enters a successful registration in s_bound, and
 * activate(), the handler given to the platform layer, looks a press up there to find its
 * instance. The instances share that map, one native event filter and a live count; the first one
 * sets the handlers and the last one clears them. No lock guards the map or the count.
 */
#include "QxtGlobalShortcut.h"
#include "QxtGlobalShortcut_p.h"
#include "core/CoreLog.h"

#include "platform/hotkeys.h"

#include <QCoreApplication>
#include <QDebug>

QHash<QxtGlobalShortcutPrivate::NativePair, QPointer<QxtGlobalShortcut>> QxtGlobalShortcutPrivate::s_bound;
int QxtGlobalShortcutPrivate::s_liveCount = 0;

unsigned qtKeyToVirtualKey(int qtKey)
{
    // Qt's codes for letters and digits equal the virtual-key codes: Qt::Key_A is 0x41 in both. A
    // keypad digit carries the keypad bit, falls outside these ranges and ends as 0.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return unsigned(qtKey);
    // Both sets number the function keys without gaps, so F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70u + unsigned(qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Comma: return 0x6C;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Slash: return 0x6F;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Print: return 0x2A;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    default: return 0;
    }
}

bool QWinEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    return m_handler ? m_handler(eventType, message) : false;
}

QWinEventFilter *QxtGlobalShortcutPrivate::eventFilter()
{
    static QWinEventFilter *filter = new QWinEventFilter; // lives as long as the process
    return filter;
}

int QxtGlobalShortcutPrivate::liveCount()
{
    return s_liveCount;
}

QxtGlobalShortcutPrivate::QxtGlobalShortcutPrivate(QxtGlobalShortcut *owner)
    : m_owner(owner)
{
    QWinEventFilter *filter = eventFilter();
    // The old count is tested, so the handlers are set by the first live instance, and again by
    // the next one after the count has fallen to 0.
    if (s_liveCount++ == 0) {
        // Every native event goes to the hot-key backend; it is always let
        // through to Qt.
        filter->setHandler([](const QByteArray &eventType, void *message) {
            platform::hotkeys().nativeEvent(eventType, message);
            return false;
        });
        platform::setHotkeyHandler(&QxtGlobalShortcutPrivate::activate);
    }
}

QxtGlobalShortcutPrivate::~QxtGlobalShortcutPrivate()
{
    if (--s_liveCount == 0) {
        eventFilter()->setHandler(nullptr);
        platform::setHotkeyHandler(nullptr);
    }
}

unsigned QxtGlobalShortcutPrivate::nativeKey() const
{
    return m_nativeKeyOverride ? m_nativeKeyOverride : qtKeyToVirtualKey(m_key);
}

unsigned QxtGlobalShortcutPrivate::nativeModifiers(int qtModifiers)
{
    unsigned native = 0;
    if (qtModifiers & Qt::AltModifier)
        native |= platform::HotkeyAlt;
    if (qtModifiers & Qt::ControlModifier)
        native |= platform::HotkeyControl;
    if (qtModifiers & Qt::ShiftModifier)
        native |= platform::HotkeyShift;
    if (qtModifiers & Qt::MetaModifier)
        native |= platform::HotkeyMeta;
    return native;
}

bool QxtGlobalShortcutPrivate::setShortcut(const QKeySequence &shortcut, unsigned nativeKeyOverride, bool noRepeat)
{
    constexpr int modifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Only the first chord counts: "Ctrl+K, Ctrl+C" binds Ctrl+K. An empty sequence gives 0, which
    // is refused below unless an override supplies the key.
    const int combined = shortcut.isEmpty() ? 0 : shortcut[0];
    // The keypad bit stays with the key: a keypad key needs an override.
    const int key = combined & ~modifierMask;
    const int modifiers = combined & modifierMask;
    const unsigned vk = nativeKeyOverride ? nativeKeyOverride : qtKeyToVirtualKey(key);
    const unsigned mods = nativeModifiers(modifiers);
    const QString text = shortcut.toString(QKeySequence::PortableText);

    // A key without a virtual-key code would be bound as code 0, a key that
    // never arrives: refuse it instead.
    if (vk == 0) {
        qCWarning(lcCore).noquote() << "QxtGlobalShortcut failed to register:" << text << "(no such hot key)";
        return false;
    }
    const NativePair pair(vk, mods);
    if (s_bound.contains(pair)) {
        qCWarning(lcCore).noquote() << "QxtGlobalShortcut failed to register:" << text;
        return false;
    }
    const int id = int(vk ^ mods);
    // The no-repeat flag goes to the backend alone. The pair in s_bound is kept without it, so the
    // lookups in activate() and unsetShortcut() match whether or not it was set.
    const platform::HotkeyResult result =
        platform::hotkeys().registerHotkey(id, vk, mods | (noRepeat ? unsigned(platform::HotkeyNoRepeat) : 0u));
    if (result != platform::HotkeyResult::Ok) {
        qCWarning(lcCore).noquote() << "QxtGlobalShortcut failed to register:" << text
                                    << QStringLiteral("(%1)").arg(platform::hotkeyResultText(result));
        return false;
    }
    // The fields change only after the system accepted the key; isBound() reads them, so setting
    // them earlier would report a refused key as bound.
    m_nativeKeyOverride = nativeKeyOverride;
    m_key = nativeKeyOverride ? 0 : key;
    m_modifiers = modifiers;
    m_noRepeat = noRepeat;
    s_bound.insert(pair, m_owner);
    return true;
}

bool QxtGlobalShortcutPrivate::unsetShortcut()
{
    const unsigned vk = nativeKey();
    const unsigned mods = nativeModifiers(m_modifiers);
    const bool ok = platform::hotkeys().unregisterHotkey(int(vk ^ mods), vk, mods);
    const NativePair pair(vk, mods);
    if (s_bound.value(pair) == m_owner)
        s_bound.remove(pair);
    if (!ok) {
        qCWarning(lcCore).noquote() << "QxtGlobalShortcut failed to unregister:"
                                    << QKeySequence(m_key | m_modifiers).toString(QKeySequence::PortableText);
    }
    // Cleared even when the system refused, so that isBound() turns false. This has to come after
    // the id, the pair and the warning, which are worked out from the old values.
    m_key = 0;
    m_modifiers = 0;
    m_nativeKeyOverride = 0;
    m_noRepeat = false;
    return ok;
}

void QxtGlobalShortcutPrivate::activate(unsigned nativeKey, unsigned nativeModifiers)
{
    // The mask drops flag bits above the low four: 0x4002 becomes 0x2. An unknown pair yields a
    // null pointer, and so does an owner already destroyed.
    const QPointer<QxtGlobalShortcut> owner = s_bound.value(NativePair(nativeKey, nativeModifiers & 0xF));
    if (owner && owner->isEnabled())
        Q_EMIT owner->activated();
}

QxtGlobalShortcut::QxtGlobalShortcut(QObject *parent)
    : QxtGlobalShortcut(QCoreApplication::instance(), parent)
{}

QxtGlobalShortcut::QxtGlobalShortcut(QCoreApplication *application, QObject *parent)
    : QObject(parent)
    , m_private(new QxtGlobalShortcutPrivate(this))
    , m_application(application)
{
    // Installing an installed filter again changes nothing.
    if (m_application)
        m_application->installNativeEventFilter(QxtGlobalShortcutPrivate::eventFilter());
}

QxtGlobalShortcut::~QxtGlobalShortcut()
{
    // The binding must go while this is still a live QObject: ~QObject clears the QPointer in
    // s_bound, the comparison with m_owner would then fail and the pair would stay taken.
    if (m_private->isBound())
        m_private->unsetShortcut();
    // The filter is shared: it leaves the application with the last
    // shortcut, so that the others keep receiving their keys.
    const bool last = QxtGlobalShortcutPrivate::liveCount() == 1;
    delete m_private;
    // A shortcut may outlive the application object; the comparison with instance() keeps a stale
    // m_application from being used.
    if (last && m_application && QCoreApplication::instance() == m_application)
        m_application->removeNativeEventFilter(QxtGlobalShortcutPrivate::eventFilter());
}

bool QxtGlobalShortcut::setShortcut(const QKeySequence &shortcut, unsigned nativeKeyOverride, bool noRepeat)
{
    // Releasing first lets the same sequence be set again, for instance with another noRepeat,
    // without running into its own entry in s_bound. The old binding is not restored when the new
    // one fails.
    if (m_private->isBound())
        m_private->unsetShortcut();
    return m_private->setShortcut(shortcut, nativeKeyOverride, noRepeat);
}

QKeySequence QxtGlobalShortcut::shortcut() const
{
    if (!m_private->isBound())
        return QKeySequence();
    return QKeySequence(m_private->m_key | m_private->m_modifiers);
}

bool QxtGlobalShortcut::unsetShortcut()
{
    return m_private->isBound() && m_private->unsetShortcut();
}

bool QxtGlobalShortcut::isBound() const
{
    return m_private->isBound();
}

unsigned QxtGlobalShortcut::nativeKeyOverride() const
{
    return m_private->m_nativeKeyOverride;
}

bool QxtGlobalShortcut::isNoRepeat() const
{
    return m_private->m_noRepeat;
}

bool QxtGlobalShortcut::isEnabled() const
{
    return m_private->m_enabled;
}

// Only mutes the signal: a disabled shortcut stays registered, so the system still reserves its
// key.
void QxtGlobalShortcut::setEnabled(bool enabled)
{
    m_private->m_enabled = enabled;
}

void QxtGlobalShortcut::setDisabled(bool disabled)
{
    m_private->m_enabled = !disabled;
}
