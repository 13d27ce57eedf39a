/*
 * Reads the wallpaper pixmap named by a root window property into a QImage, unless
 * setRootBackgroundSource has installed a function that supplies the picture instead.
 */
#include "rootbackground.h"
#include "rootbackground_p.h"

#include "x11/connection.h"
#include "x11/image.h"
#include "x11/properties.h"

#include <mutex>

namespace platform {

namespace {

// Guards both g_source and the static connection in readRootBackground, which therefore serves one
// thread at a time.
std::mutex g_lock;
std::function<QImage()> g_source;

QImage readRootBackground()
{
    static x11::Connection connection;
    if (!connection.ensure())
        return QImage();
    connection.discardEvents();
    xcb_connection_t *c = connection.get();
    for (x11::Atom name : {x11::Atom::XRootPmapId, x11::Atom::EsetrootPmapId}) {
        const QVector<uint32_t> ids =
            x11::readProperty32(c, connection.root(), connection.atom(name), XCB_ATOM_PIXMAP, 1);
        if (ids.isEmpty() || ids.first() == XCB_NONE)
            continue;
        // A tool that exits may leave the property naming a pixmap it freed.
        const auto geometry = x11::reply(xcb_get_geometry_reply, c, xcb_get_geometry(c, ids.first()));
        // Goes on to the second property instead of giving up, as that one may still name a live
        // pixmap.
        if (!geometry || geometry->width == 0 || geometry->height == 0)
            continue;
        QImage image(QSize(geometry->width, geometry->height), QImage::Format_RGB32);
        if (!image.isNull() && x11::readImage(c, ids.first(), QPoint(0, 0), &image))
            return image;
    }
    return QImage();
}

} // namespace

QImage rootBackgroundImage()
{
    std::lock_guard<std::mutex> locker(g_lock);
    // The source runs with g_lock held, so it must not call rootBackgroundImage or
    // setRootBackgroundSource: std::mutex is not recursive.
    if (g_source)
        return g_source();
    return readRootBackground();
}

void setRootBackgroundSource(std::function<QImage()> source)
{
    std::lock_guard<std::mutex> locker(g_lock);
    g_source = std::move(source);
}

} // namespace platform
