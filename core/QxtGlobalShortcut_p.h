#pragma once

// Private part of QxtGlobalShortcut and the native event filter that every
// instance shares.

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QPair>
#include <QPointer>

#include <functional>

class QxtGlobalShortcut;

// Passes the application's native events to a handler (set while at least
// one shortcut exists). Never swallows an event.
class QWinEventFilter : public QAbstractNativeEventFilter
{
public:
    using Handler = std::function<bool(const QByteArray &eventType, void *message)>;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    bool hasHandler() const { return bool(m_handler); }

private:
    Handler m_handler;
};

class QxtGlobalShortcutPrivate
{
public:
    explicit QxtGlobalShortcutPrivate(QxtGlobalShortcut *owner);
    ~QxtGlobalShortcutPrivate();

    bool setShortcut(const QKeySequence &shortcut, unsigned nativeKeyOverride, bool noRepeat);
    bool unsetShortcut();
    bool isBound() const { return m_key != 0 || m_nativeKeyOverride != 0; }

    // The shared filter; created with the first private part, kept for the
    // life of the process.
    static QWinEventFilter *eventFilter();
    // Number of live private parts.
    static int liveCount();

    QxtGlobalShortcut *m_owner;
    bool m_enabled = true;
    int m_key = 0;       // Qt key without modifiers; 0 when bound through an override
    int m_modifiers = 0; // Qt modifier bits
    unsigned m_nativeKeyOverride = 0;
    bool m_noRepeat = false;

private:
    using NativePair = QPair<unsigned, unsigned>; // (virtual key, native modifiers)

    unsigned nativeKey() const;
    static unsigned nativeModifiers(int qtModifiers);
    static void activate(unsigned nativeKey, unsigned nativeModifiers);

    static QHash<NativePair, QPointer<QxtGlobalShortcut>> s_bound;
    static int s_liveCount;
};
