/*
 * Fetches a rectangle in a single request and copies it row by row into the QImage, after checking
 * the size, the depth and the amount of data.
 */
#include "image.h"

#include "xcbreply.h"

#include <cstring>

namespace platform::x11 {

bool readImage(xcb_connection_t *connection, xcb_drawable_t drawable, const QPoint &topLeft, QImage *image)
{
    if (!image)
        return false;
    const QSize size = image->size();
    // The request has 16-bit sizes: a width of 65537 would be cut to 1.
    if (size.isEmpty() || size.width() > 0xFFFF || size.height() > 0xFFFF)
        return false;
    const auto r =
        reply(xcb_get_image_reply, connection,
              xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(topLeft.x()),
                            int16_t(topLeft.y()), uint16_t(size.width()), uint16_t(size.height()), 0xFFFFFFFFu));
    if (!r || (r->depth != 24 && r->depth != 32))
        return false;
    const int bytesPerLine = size.width() * 4;
    // Keeps the row copies inside the reply: 100 x 10 pixels need 4000 bytes, while a layout of 3
    // bytes a pixel would bring only 3000.
    if (xcb_get_image_data_length(r.get()) < bytesPerLine * size.height())
        return false;
    if (image->format() != QImage::Format_RGB32)
        *image = QImage(size, QImage::Format_RGB32);
    // Allocating the new image can fail, which leaves it null.
    if (image->isNull())
        return false;
    const uint8_t *data = xcb_get_image_data(r.get());
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<uint32_t *>(image->scanLine(y));
        std::memcpy(line, data + y * bytesPerLine, size_t(bytesPerLine));
        for (int x = 0; x < size.width(); ++x)
            line[x] |= 0xFF000000u; // no alpha: the padding byte is undefined
    }
    return true;
}

} // namespace platform::x11
