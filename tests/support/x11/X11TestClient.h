#pragma once

// A second X client for the tests: its own connection to the test display,
// on which a test creates windows (a desktop window such as a desktop
// environment shows, parents and children), holds key grabs like another program
// would, reads window states and types keys through XTest. Everything it
// made goes away with its connection.

#include "platform/x11/properties.h"
#include "platform/x11/xcbreply.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QRect>
#include <QThread>
#include <QVector>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstring>

namespace testsupport {

class X11TestClient
{
public:
    X11TestClient()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_keysyms = xcb_key_symbols_alloc(m_conn);
    }
    ~X11TestClient()
    {
        // Release its grabs for certain before the next test starts; a
        // closing connection is cleaned up by the server later.
        if (isValid()) {
            xcb_ungrab_key(m_conn, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY);
            for (xcb_window_t w : m_windows)
                xcb_destroy_window(m_conn, w); // one already gone only earns an error
            sync();
        }
        if (m_keysyms)
            xcb_key_symbols_free(m_keysyms);
        xcb_disconnect(m_conn);
    }
    X11TestClient(const X11TestClient &) = delete;
    X11TestClient &operator=(const X11TestClient &) = delete;

    bool isValid() const { return m_keysyms != nullptr; }
    xcb_connection_t *connection() const { return m_conn; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name)
    {
        const auto r = platform::x11::reply(xcb_intern_atom_reply, m_conn,
                                            xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Sets a property as another program would: `data` holds `count` values
    // of `format` bits.
    void setProperty(xcb_window_t w, const char *name, xcb_atom_t type, uint8_t format, uint32_t count,
                     const void *data)
    {
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom(name), type, format, count, data);
        sync();
    }
    QByteArray property8(xcb_window_t w, const char *name)
    {
        return platform::x11::readProperty8(m_conn, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY);
    }

    // A top-level window (override-redirect, so no window manager moves
    // it), filled with `pixel`.
    xcb_window_t createWindow(const QRect &rect, uint32_t pixel = 0, xcb_window_t parent = 0)
    {
        const xcb_window_t w = xcb_generate_id(m_conn);
        const uint32_t values[] = {pixel, 1};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, parent ? parent : m_root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        sync();
        m_windows.append(w);
        return w;
    }

    // A top-level window that a window manager, when one runs, manages like
    // any program's window (it frames and stacks it), at the place asked,
    // filled with `pixel`. Shown with mapAndWait.
    xcb_window_t createManagedWindow(const QRect &rect, uint32_t pixel = 0)
    {
        const xcb_window_t w = xcb_generate_id(m_conn);
        const uint32_t values[] = {pixel};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        // WM_NORMAL_HINTS with a position and size the user asked for, so
        // that the window manager keeps them.
        uint32_t hints[18] = {};
        hints[0] = 1u | 2u; // USPosition | USSize
        hints[1] = uint32_t(rect.x());
        hints[2] = uint32_t(rect.y());
        hints[3] = uint32_t(rect.width());
        hints[4] = uint32_t(rect.height());
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        // No frame, so the window shows exactly where asked.
        const uint32_t motif[5] = {2u, 0u, 0u, 0u, 0u};
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32,
                            5, motif);
        sync();
        m_windows.append(w);
        return w;
    }
    // Maps the window and waits (up to 5 s) until it is on the screen: a
    // window manager maps a managed window when it has framed it.
    bool mapAndWait(xcb_window_t w)
    {
        map(w);
        for (int i = 0; i < 500 && mapState(w) != XCB_MAP_STATE_VIEWABLE; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return mapState(w) == XCB_MAP_STATE_VIEWABLE;
    }
    // The child of the root that holds `w` (a window manager's frame), or
    // `w` itself when it is one.
    xcb_window_t topLevelOf(xcb_window_t w)
    {
        for (int depth = 0; w && depth < 16; ++depth) {
            const xcb_window_t parent = parentOf(w);
            if (!parent || parent == m_root)
                return w;
            w = parent;
        }
        return w;
    }
    // Whether a window manager runs on the display.
    bool hasWindowManager()
    {
        return !platform::x11::readProperty32(m_conn, m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1)
                    .isEmpty();
    }

    // A desktop window of a desktop environment whose program has `wmClass`
    // ("xfdesktop" draws icons, "plasmashell" draws them with the wallpaper).
    xcb_window_t createDesktop(const char *wmClass, const QRect &rect = QRect(0, 0, 640, 480))
    {
        const xcb_window_t w = createWindow(rect, 0x203040);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
        QByteArray cls = QByteArray(wmClass) + '\0' + QByteArray(wmClass) + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(cls.size()), cls.constData());
        map(w);
        return w;
    }

    void map(xcb_window_t w)
    {
        xcb_map_window(m_conn, w);
        sync();
    }
    // Puts the window at the top of its siblings, shown or not.
    void raise(xcb_window_t w)
    {
        const uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_conn, w, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        sync();
    }
    void unmap(xcb_window_t w)
    {
        xcb_unmap_window(m_conn, w);
        sync();
    }
    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(m_conn, w);
        m_windows.removeAll(w);
        sync();
    }

    // XCB_MAP_STATE_*; -1 when the window does not exist.
    int mapState(xcb_window_t w)
    {
        const auto r =
            platform::x11::reply(xcb_get_window_attributes_reply, m_conn, xcb_get_window_attributes(m_conn, w));
        return r ? r->map_state : -1;
    }

    xcb_window_t parentOf(xcb_window_t w)
    {
        const auto r = platform::x11::reply(xcb_query_tree_reply, m_conn, xcb_query_tree(m_conn, w));
        return r ? r->parent : 0;
    }

    QPoint screenPosition(xcb_window_t w)
    {
        const auto r = platform::x11::reply(xcb_translate_coordinates_reply, m_conn,
                                            xcb_translate_coordinates(m_conn, w, m_root, 0, 0));
        return r ? QPoint(r->dst_x, r->dst_y) : QPoint(-1, -1);
    }

    xcb_keycode_t keycode(xcb_keysym_t sym)
    {
        const platform::x11::XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_keysyms, sym));
        return codes ? codes.get()[0] : 0;
    }

    // Grabs a key on the root window the way another program would; false
    // when the server refused it.
    bool grabKey(xcb_keysym_t sym, uint16_t modifiers)
    {
        return platform::x11::succeeded(m_conn, xcb_grab_key_checked(m_conn, 1, m_root, modifiers, keycode(sym),
                                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }

    // Types a key through XTest: the modifiers go down, the key is pressed
    // and released, the modifiers come up.
    void type(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t key)
    {
        for (xcb_keysym_t m : modifiers)
            fake(XCB_KEY_PRESS, keycode(m));
        fake(XCB_KEY_PRESS, keycode(key));
        fake(XCB_KEY_RELEASE, keycode(key));
        for (xcb_keysym_t m : modifiers)
            fake(XCB_KEY_RELEASE, keycode(m));
        sync();
    }

    // A pixmap of the root's depth filled with `pixel`; freed with the client.
    xcb_pixmap_t createPixmap(const QSize &size, uint32_t pixel)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        const xcb_pixmap_t p = xcb_generate_id(m_conn);
        xcb_create_pixmap(m_conn, screen->root_depth, p, m_root, uint16_t(size.width()), uint16_t(size.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_conn);
        xcb_create_gc(m_conn, gc, p, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t all = {0, 0, uint16_t(size.width()), uint16_t(size.height())};
        xcb_poly_fill_rectangle(m_conn, p, gc, 1, &all);
        xcb_free_gc(m_conn, gc);
        sync();
        return p;
    }

    // The colour the screen shows at `point` (0xRRGGBB).
    uint32_t pixelAt(const QPoint &point)
    {
        const auto r =
            platform::x11::reply(xcb_get_image_reply, m_conn,
                                 xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(point.x()),
                                               int16_t(point.y()), 1, 1, 0xFFFFFFFFu));
        if (!r || xcb_get_image_data_length(r.get()) < 4)
            return 0xFFFFFFFFu;
        uint32_t pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(r.get()), 4);
        return pixel & 0x00FFFFFFu;
    }

    // The children of the root, bottom of the stacking order first.
    QVector<xcb_window_t> stackingOrder() { return childrenOf(m_root); }
    // The children of `w`, bottom of the stacking order first.
    QVector<xcb_window_t> childrenOf(xcb_window_t w)
    {
        QVector<xcb_window_t> list;
        const auto r = platform::x11::reply(xcb_query_tree_reply, m_conn, xcb_query_tree(m_conn, w));
        if (!r)
            return list;
        const xcb_window_t *children = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i)
            list.append(children[i]);
        return list;
    }

    // The atoms of a window's ATOM-list property, as names.
    QList<QByteArray> atomNames(xcb_window_t w, const char *property)
    {
        QList<QByteArray> names;
        for (uint32_t a : platform::x11::readProperty32(m_conn, w, atom(property), XCB_ATOM_ATOM)) {
            const auto r = platform::x11::reply(xcb_get_atom_name_reply, m_conn, xcb_get_atom_name(m_conn, a));
            if (r)
                names.append(QByteArray(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get())));
        }
        return names;
    }

    void sync() { platform::x11::roundTrip(m_conn); }

private:
    void fake(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_conn, type, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_keysyms = nullptr;
    QVector<xcb_window_t> m_windows; // made here, destroyed with the client
};

} // namespace testsupport
