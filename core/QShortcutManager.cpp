/*
 * Binds key sequences taken from the settings as system-wide hot keys and puts the old binding
 * back when a new one is refused. A change of a setting comes in through the binder lambda, passes
 * setShortcut and ends in bindPanelKey or bindPeek, whose answer goes back to the setter.
 * registerShortcuts must run first: it creates the shortcut objects and sets m_registered, on
 * which the peek key and the availability check depend. Conflicts found there are joined into one
 * message, while later ones are reported singly.
 */
#include "QShortcutManager.h"
#include "core/CoreLog.h"

#include "QSettingManager.h"
#include "QxtGlobalShortcut.h"
#include "SystemUtils.h"

#include "platform/hotkeys.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

namespace {

// The shortcut's binding, so that a refused change can put it back.
struct Binding
{
    QKeySequence sequence;
    unsigned nativeKeyOverride = 0;
    bool noRepeat = false;
    bool bound = false;
};

// Take this before unsetShortcut: afterwards the old key is recorded nowhere else in this code.
Binding bindingOf(const QxtGlobalShortcut *s)
{
    return Binding{s->shortcut(), s->nativeKeyOverride(), s->isNoRepeat(), s->isBound()};
}

void rebind(QxtGlobalShortcut *s, const Binding &b)
{
    // A shortcut that had no key before the refused change stays without one.
    if (b.bound)
        s->setShortcut(b.sequence, b.nativeKeyOverride, b.noRepeat);
}

// The virtual-key override for a keypad key: "Num+5" (also with modifiers,
// "Alt+Num+5") is keypad 5 (0x65). Another keypad key ("Num++") is bound as
// its own operator code; one without a code gets none and is refused later.
unsigned keypadOverride(const QKeySequence &sequence)
{
    if (sequence.isEmpty() || !(sequence[0] & Qt::KeypadModifier))
        return 0;
    // Clearing the modifier bits leaves the plain key, so "Alt+Num+9" becomes Key_9 and yields 96
    // + 9 = 105. Only the first key of a sequence is looked at.
    const int key =
        sequence[0]
        & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 96u + unsigned(key - Qt::Key_0);
    return qtKeyToVirtualKey(key);
}

QKeySequence settingsShortcut(int kind)
{
    const QSettingManager *settings = QSettingManager::instance();
    switch (kind) {
    case QShortcutManager::QuickSearch: return settings->quickOpenShortcut();
    case QShortcutManager::FrequentPanel: return settings->frequentPanelShortcut();
    case QShortcutManager::DesktopPeek: return settings->desktopPeekShortcut();
    // An unknown kind reads as an empty sequence, which the bind methods treat as "unbind".
    default: return QKeySequence();
    }
}

// The manager that the settings' hot-key setters ask.
QShortcutManager *g_settingsManager = nullptr;

} // namespace

QShortcutManager *QShortcutManager::instance()
{
    static QShortcutManager manager;
    // The comma expression runs bindToSettings once, on the first call. The constructor does not
    // do it, so a separately made manager leaves the settings' binder alone.
    static const bool bound = (manager.bindToSettings(), true);
    Q_UNUSED(bound)
    return &manager;
}

QShortcutManager::QShortcutManager(QObject *parent)
    : QObject(parent)
{}

QShortcutManager::~QShortcutManager()
{
    // Another manager may have called bindToSettings since; its registration must survive. Once
    // the pointer is null, the binder, which captures nothing, falls back to its answers for no
    // manager.
    if (g_settingsManager == this)
        g_settingsManager = nullptr;
}

void QShortcutManager::bindToSettings()
{
    g_settingsManager = this;
    // Without a manager the settings behave as before registration: the
    // two panel keys are refused, the peek key is only stored.
    QSettingManager::setShortcutBinder([](int kind, const QKeySequence &sequence) {
        if (!g_settingsManager)
            return kind == DesktopPeek;
        return g_settingsManager->setShortcut(kind, sequence, true);
    });
}

void QShortcutManager::setShortcutSource(ShortcutSource source)
{
    // Takes effect at the next read of a key; keys already bound stay as they are.
    m_source = std::move(source);
}

QKeySequence QShortcutManager::settingFor(int kind) const
{
    // An empty std::function tests false, so setting an empty source brings the settings file
    // back.
    return m_source ? m_source(kind) : settingsShortcut(kind);
}

QxtGlobalShortcut *QShortcutManager::shortcutObject(int kind) const
{
    switch (kind) {
    case QuickSearch: return m_quickSearch;
    case FrequentPanel: return m_frequentPanel;
    case DesktopPeek: return m_desktopPeek;
    default: return nullptr;
    }
}

bool QShortcutManager::bindPanelKey(QxtGlobalShortcut *shortcut, const QKeySequence &sequence)
{
    const Binding previous = bindingOf(shortcut);
    if (sequence.isEmpty()) {
        shortcut->unsetShortcut();
        return true;
    }
    // The old key is released before the new one is tried, so a refusal needs the rebind below.
    shortcut->unsetShortcut();
    if (shortcut->setShortcut(sequence, keypadOverride(sequence), false))
        return true;
    // A refused key must not leave the user without the one that worked.
    rebind(shortcut, previous);
    return false;
}

bool QShortcutManager::bindPeek(const QKeySequence &sequence)
{
    const Binding previous = bindingOf(m_desktopPeek);
    m_desktopPeek->unsetShortcut();
    if (sequence.isEmpty())
        return true;
    // The peek key takes no keypad override and sets noRepeat, which the panel keys leave off: a
    // toggle that repeated would flip back and forth while the key is held.
    if (m_desktopPeek->setShortcut(sequence, 0, true))
        return true;
    rebind(m_desktopPeek, previous);
    return false;
}

bool QShortcutManager::setShortcut(int kind, const QKeySequence &sequence, bool reportConflict)
{
    // Where no hot key can be bound (no X11 display, Wayland) nothing
    // conflicts: the key is taken as the setting and bound nowhere.
    if (m_registered && (kind == QuickSearch || kind == FrequentPanel || kind == DesktopPeek)
        && !platform::hotkeys().isAvailable())
        return true;
    if (kind == DesktopPeek) {
        // True lets the setting be stored although nothing is bound now; setDesktopPeekActive or
        // registerShortcuts reads it once the key is wanted.
        if (!m_desktopPeek || !m_registered || !m_peekActive)
            return true;
        if (bindPeek(sequence))
            return true;
        if (reportConflict) {
            Q_EMIT sigRegisterConflict(
                tr("快捷键冲突：切换桌面分区置顶（%1）").arg(sequence.toString(QKeySequence::NativeText)));
        }
        return false;
    }
    if (kind != QuickSearch && kind != FrequentPanel)
        return false;
    QxtGlobalShortcut *shortcut = shortcutObject(kind);
    // The object is null until registerShortcuts has run, and this is what refuses the panel keys
    // before then.
    if (!shortcut)
        return false;
    if (bindPanelKey(shortcut, sequence))
        return true;
    if (reportConflict) {
        const QString text = sequence.toString(QKeySequence::PortableText);
        Q_EMIT sigRegisterConflict(kind == QuickSearch
                                       ? tr("检测到以下快捷键冲突：打开快捷搜索框（%1）").arg(text)
                                       : tr("检测到以下快捷键冲突：打开快捷访问面板（%1）").arg(text));
    }
    return false;
}

void QShortcutManager::registerShortcuts()
{
    // A further call binds the keys again but must not create or connect the objects twice, or one
    // press would emit its signal twice.
    if (!m_created) {
        m_quickSearch = new QxtGlobalShortcut(QCoreApplication::instance(), this);
        connect(m_quickSearch, &QxtGlobalShortcut::activated, this, &QShortcutManager::sigShortcutQuickSearch);
        m_frequentPanel = new QxtGlobalShortcut(QCoreApplication::instance(), this);
        connect(m_frequentPanel, &QxtGlobalShortcut::activated, this, &QShortcutManager::sigShortcutFrequentPanel);
        if (isWindows10OrLater()) {
            m_desktopPeek = new QxtGlobalShortcut(QCoreApplication::instance(), this);
            connect(m_desktopPeek, &QxtGlobalShortcut::activated, this, &QShortcutManager::sigShortcutDesktopPeek);
        }
        m_created = true;
    }
    if (!platform::hotkeys().isAvailable()) {
        qCWarning(lcCore) << "system-wide hot keys are unavailable on this display; none is bound";
        // Set although nothing is bound: from now on setShortcut reaches its availability check
        // and accepts changes instead of trying to bind them.
        m_registered = true;
        return;
    }

    QStringList conflicts;
    const QKeySequence quick = settingFor(QuickSearch);
    // Reporting is off here because the refusal goes into the joint list, not into a message of
    // its own.
    if (!setShortcut(QuickSearch, quick, false))
        conflicts.append(tr("打开快捷搜索框（%1）").arg(quick.toString(QKeySequence::PortableText)));
    const QKeySequence panel = settingFor(FrequentPanel);
    if (!setShortcut(FrequentPanel, panel, false))
        conflicts.append(tr("打开快捷访问面板（%1）").arg(panel.toString(QKeySequence::PortableText)));

    // Registration counts as done even if a panel key was refused, so that the user can still pick
    // another one in the settings.
    m_registered = true;

    if (m_desktopPeek && m_peekActive) {
        const QKeySequence peek = settingFor(DesktopPeek);
        if (!bindPeek(peek))
            conflicts.append(tr("切换桌面分区置顶")
                             + QStringLiteral(" (%1)").arg(peek.toString(QKeySequence::NativeText)));
    }

    if (!conflicts.isEmpty()) {
        QString text = tr("检测到以下快捷键冲突：");
        for (const QString &entry : qAsConst(conflicts))
            text += QStringLiteral("<br>") + entry;
        Q_EMIT sigRegisterConflict(text);
    }
}

void QShortcutManager::setDesktopPeekActive(bool active)
{
    if (active == m_peekActive)
        return;
    // Stored before the check below, so a wish made before registerShortcuts is remembered and
    // served there.
    m_peekActive = active;
    if (!m_desktopPeek || !m_registered)
        return;
    if (active)
        setShortcut(DesktopPeek, settingFor(DesktopPeek), true);
    else
        m_desktopPeek->unsetShortcut();
}
