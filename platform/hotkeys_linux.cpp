#include "hotkeys.h"
#include "hotkeys_p.h"
#include "platform/base/platformlog.h"

#include "x11/applicationdisplay.h"
#include "x11/xcbreply.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QVector>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <memory>

namespace platform {

HotkeyBackend::~HotkeyBackend() = default;

namespace {
HotkeyHandler &handler()
{
    // Never destroyed: shortcuts owned by other statics clear it during exit.
    static HotkeyHandler *h = new HotkeyHandler;
    return *h;
}
} // namespace

void HotkeyBackend::deliver(unsigned virtualKey, unsigned modifiers)
{
    if (const HotkeyHandler &h = handler())
        h(virtualKey, modifiers & 0xF);
}

void setHotkeyHandler(HotkeyHandler h)
{
    handler() = std::move(h);
}

QString hotkeyResultText(HotkeyResult result)
{
    switch (result) {
    case HotkeyResult::Ok: return QStringLiteral("ok");
    case HotkeyResult::Conflict: return QStringLiteral("held by another program");
    case HotkeyResult::UnknownKey: return QStringLiteral("no such key on this keyboard");
    case HotkeyResult::Unavailable: return QStringLiteral("no X11 display");
    }
    return QString();
}

namespace {

// The key symbol that stands for a virtual key; 0 when there is none.
xcb_keysym_t keysymForVirtualKey(unsigned vk)
{
    if (vk >= 0x41 && vk <= 0x5A)
        return XK_a + (vk - 0x41); // the unshifted symbol names the key
    if (vk >= 0x30 && vk <= 0x39)
        return XK_0 + (vk - 0x30);
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0C: return XK_Clear;
    case 0x0D: return XK_Return;
    case 0x13: return XK_Pause;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2A: return XK_Print;
    case 0x2C: return XK_Print;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    case 0x6A: return XK_KP_Multiply;
    case 0x6B: return XK_KP_Add;
    case 0x6C: return XK_KP_Separator;
    case 0x6D: return XK_KP_Subtract;
    case 0x6E: return XK_KP_Decimal;
    case 0x6F: return XK_KP_Divide;
    default: return 0;
    }
}

struct KeysymsDeleter
{
    void operator()(xcb_key_symbols_t *s) const { xcb_key_symbols_free(s); }
};

class X11HotkeyBackend final : public HotkeyBackend
{
public:
    bool isAvailable() override { return ensureConnection(); }

    HotkeyResult registerHotkey(int id, unsigned virtualKey, unsigned modifiers) override
    {
        if (!ensureConnection())
            return HotkeyResult::Unavailable;
        Binding b;
        b.id = id;
        b.virtualKey = virtualKey;
        b.modifiers = modifiers & 0xF;
        b.noRepeat = (modifiers & HotkeyNoRepeat) != 0;
        if (b.virtualKey == 0)
            return HotkeyResult::UnknownKey;
        for (const Binding &other : m_bindings) {
            if (other.virtualKey == b.virtualKey && other.modifiers == b.modifiers)
                return HotkeyResult::Conflict;
        }
        const HotkeyResult r = grab(b);
        if (r == HotkeyResult::Ok)
            m_bindings.append(b);
        return r;
    }

    bool unregisterHotkey(int id, unsigned virtualKey, unsigned modifiers) override
    {
        if (!connectionAlive())
            return false;
        for (int i = 0; i < m_bindings.size(); ++i) {
            const Binding &b = m_bindings.at(i);
            if (b.id == id && b.virtualKey == virtualKey && b.modifiers == (modifiers & 0xF)) {
                ungrab(b);
                m_bindings.removeAt(i);
                return true;
            }
        }
        return false;
    }

    bool nativeEvent(const QByteArray &eventType, void *message) override
    {
        if (!connectionAlive() || eventType != "xcb_generic_event_t" || !message)
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS: return keyPress(reinterpret_cast<xcb_key_press_event_t *>(event));
        case XCB_KEY_RELEASE: return keyRelease(reinterpret_cast<xcb_key_release_event_t *>(event));
        case XCB_MAPPING_NOTIFY:
            mappingChanged(reinterpret_cast<xcb_mapping_notify_event_t *>(event));
            return false;
        default: return false;
        }
    }

private:
    struct Binding
    {
        int id = 0;
        unsigned virtualKey = 0;
        unsigned modifiers = 0;
        bool noRepeat = false;
        QVector<xcb_keycode_t> keycodes;
        uint16_t mask = 0;
        // Repeat detection: a held key either repeats presses without
        // releases (detectable auto-repeat) or sends a release and a press
        // with the same time stamp, both with the binding's modifiers held.
        bool down = false;
        xcb_timestamp_t lastRelease = 0;
        bool released = false;
    };

    // The connection belongs to the Qt application; once that is gone its
    // grabs are gone too and nothing may be sent on it any more.
    bool connectionAlive()
    {
        if (m_conn && !m_app) {
            m_conn = nullptr;
            m_keysyms.reset();
            m_bindings.clear();
        }
        return m_conn != nullptr;
    }

    bool ensureConnection()
    {
        if (connectionAlive())
            return true;
        // Under Wayland an X connection (XWayland) sees keys only while one
        // of its own windows has the focus: no system-wide hot key at all.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
            if (!m_warned) {
                m_warned = true;
                qCWarning(lcPlatform) << "Wayland session: system-wide hot keys are unavailable";
            }
            return false;
        }
        const x11::ApplicationDisplay display = x11::applicationDisplay();
        if (!display) {
            if (!m_warned) {
                m_warned = true;
                qCWarning(lcPlatform).noquote() << "no X11 display (Qt platform" << QGuiApplication::platformName()
                                                << "): system-wide hot keys are unavailable";
            }
            return false;
        }
        m_app = QCoreApplication::instance();
        m_conn = display.connection;
        m_root = display.root;
        m_keysyms.reset(xcb_key_symbols_alloc(m_conn));
        readModifierMasks();
        return true;
    }

    void readModifierMasks()
    {
        m_alt = XCB_MOD_MASK_1;
        m_meta = XCB_MOD_MASK_4;
        m_numLock = XCB_MOD_MASK_2;
        m_scrollLock = 0;
        const auto reply = x11::reply(xcb_get_modifier_mapping_reply, m_conn, xcb_get_modifier_mapping(m_conn));
        if (!reply)
            return;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        bool altFound = false, metaFound = false, numFound = false;
        uint16_t alt = 0, meta = 0, num = 0, scroll = 0;
        // Indexes 0-2 are Shift, Lock and Control; the named modifiers live on Mod1-Mod5.
        for (int mod = 3; mod < 8; ++mod) {
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = codes[mod * perModifier + k];
                if (!code)
                    continue;
                for (int col = 0; col < 2; ++col) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(m_keysyms.get(), code, col);
                    const uint16_t bit = uint16_t(1u << mod);
                    if (sym == XK_Alt_L || sym == XK_Alt_R) {
                        alt |= bit;
                        altFound = true;
                    } else if (sym == XK_Super_L || sym == XK_Super_R) {
                        meta |= bit;
                        metaFound = true;
                    } else if (sym == XK_Num_Lock) {
                        num |= bit;
                        numFound = true;
                    } else if (sym == XK_Scroll_Lock) {
                        scroll |= bit;
                    }
                }
            }
        }
        if (altFound)
            m_alt = alt;
        if (metaFound)
            m_meta = meta;
        if (numFound)
            m_numLock = num;
        m_scrollLock = scroll & ~(m_alt | m_meta | m_numLock);
    }

    uint16_t maskFor(unsigned modifiers) const
    {
        uint16_t mask = 0;
        if (modifiers & HotkeyAlt)
            mask |= m_alt;
        if (modifiers & HotkeyControl)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & HotkeyShift)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & HotkeyMeta)
            mask |= m_meta;
        return mask;
    }

    uint16_t relevantMask() const { return uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_alt | m_meta); }

    // Every combination of the lock modifiers, so that a lock being on does not hide the key.
    QVector<uint16_t> lockCombinations() const
    {
        QVector<uint16_t> locks;
        QVector<uint16_t> bits{uint16_t(XCB_MOD_MASK_LOCK)};
        if (m_numLock)
            bits.append(m_numLock);
        if (m_scrollLock)
            bits.append(m_scrollLock);
        for (int set = 0; set < (1 << bits.size()); ++set) {
            uint16_t m = 0;
            for (int i = 0; i < bits.size(); ++i) {
                if (set & (1 << i))
                    m |= bits.at(i);
            }
            locks.append(m);
        }
        return locks;
    }

    HotkeyResult grab(Binding &b)
    {
        const xcb_keysym_t sym = keysymForVirtualKey(b.virtualKey);
        if (!sym)
            return HotkeyResult::UnknownKey;
        b.keycodes.clear();
        if (const x11::XcbReply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(m_keysyms.get(), sym)}) {
            for (const xcb_keycode_t *c = codes.get(); *c != XCB_NO_SYMBOL; ++c) {
                if (!b.keycodes.contains(*c))
                    b.keycodes.append(*c);
            }
        }
        if (b.keycodes.isEmpty())
            return HotkeyResult::UnknownKey;
        b.mask = maskFor(b.modifiers);
        // Two of our bindings on one physical key and mask would share one
        // grab; releasing one would silently release the other.
        for (const Binding &other : m_bindings) {
            if (other.mask != b.mask)
                continue;
            for (xcb_keycode_t c : b.keycodes) {
                if (other.keycodes.contains(c))
                    return HotkeyResult::Conflict;
            }
        }
        const QVector<uint16_t> locks = lockCombinations();
        QVector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : qAsConst(b.keycodes)) {
            for (uint16_t lock : locks) {
                // owner_events off: presses always come to the root window, never to a Qt window.
                cookies.append(xcb_grab_key_checked(m_conn, 0, m_root, uint16_t(b.mask | lock), code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        bool refused = false;
        for (const xcb_void_cookie_t &cookie : qAsConst(cookies)) {
            if (!x11::succeeded(m_conn, cookie))
                refused = true;
        }
        if (refused) {
            // Ungrabbing releases only our own grabs, never the other client's.
            ungrab(b);
            return HotkeyResult::Conflict;
        }
        return HotkeyResult::Ok;
    }

    void ungrab(const Binding &b)
    {
        const QVector<uint16_t> locks = lockCombinations();
        for (xcb_keycode_t code : b.keycodes) {
            for (uint16_t lock : locks)
                xcb_ungrab_key(m_conn, code, m_root, uint16_t(b.mask | lock));
        }
        // A round trip: once this returns the key is free for every other
        // client, not only after the server gets round to the request.
        x11::roundTrip(m_conn);
    }

    Binding *find(xcb_keycode_t code, uint16_t state, bool matchMask)
    {
        const uint16_t clean = state & relevantMask();
        for (Binding &b : m_bindings) {
            if (b.keycodes.contains(code) && (!matchMask || b.mask == clean))
                return &b;
        }
        return nullptr;
    }

    bool keyPress(xcb_key_press_event_t *e)
    {
        if (e->event != m_root)
            return false;
        Binding *b = find(e->detail, e->state, true);
        if (!b)
            return false;
        const bool repeat = b->down || (b->released && b->lastRelease == e->time);
        b->down = true;
        if (repeat && b->noRepeat)
            return true;
        deliver(b->virtualKey, b->modifiers);
        return true;
    }

    bool keyRelease(xcb_key_release_event_t *e)
    {
        if (e->event != m_root)
            return false;
        // Modifiers may be released first, so the key alone ends the press.
        // Only a release with the binding's own modifiers can be the first
        // half of its repeat: a press of another binding on the same key in
        // the same millisecond (Alt+Space let go, Ctrl+Space typed) is a
        // press of its own.
        const uint16_t clean = e->state & relevantMask();
        bool any = false;
        for (Binding &b : m_bindings) {
            if (b.keycodes.contains(e->detail)) {
                b.down = false;
                b.released = b.mask == clean;
                b.lastRelease = e->time;
                any = true;
            }
        }
        return any;
    }

    void mappingChanged(xcb_mapping_notify_event_t *e)
    {
        if (e->request == XCB_MAPPING_POINTER)
            return;
        xcb_refresh_keyboard_mapping(m_keysyms.get(), e);
        // The keys may sit on other key codes now: grab everything again.
        QVector<Binding> old = m_bindings;
        m_bindings.clear();
        for (const Binding &b : qAsConst(old))
            ungrab(b);
        readModifierMasks();
        for (Binding b : qAsConst(old)) {
            if (grab(b) == HotkeyResult::Ok)
                m_bindings.append(b);
            else
                qCWarning(lcPlatform) << "lost a hot key after a keyboard change, virtual key" << Qt::hex
                                      << b.virtualKey << "modifiers" << b.modifiers;
        }
    }

    QPointer<QCoreApplication> m_app;
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    std::unique_ptr<xcb_key_symbols_t, KeysymsDeleter> m_keysyms;
    uint16_t m_alt = XCB_MOD_MASK_1;
    uint16_t m_meta = XCB_MOD_MASK_4;
    uint16_t m_numLock = XCB_MOD_MASK_2;
    uint16_t m_scrollLock = 0;
    QVector<Binding> m_bindings;
    bool m_warned = false;
};

HotkeyBackend *g_backend = nullptr;

X11HotkeyBackend &realBackend()
{
    // Never destroyed: grabs end with the connection, and destructors of
    // other statics may still unbind during exit.
    static X11HotkeyBackend *backend = new X11HotkeyBackend;
    return *backend;
}

} // namespace

HotkeyBackend &hotkeys()
{
    return g_backend ? *g_backend : realBackend();
}

void setHotkeyBackend(HotkeyBackend *backend)
{
    g_backend = backend;
}

} // namespace platform
