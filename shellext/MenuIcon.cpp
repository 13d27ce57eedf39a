/*
 * Shrinks the built-in icon with an area-weighted box filter and hands out one shared result.
 * menuBitmap() holds the mutex for its whole run, calls scaledBitmap() while there is no bitmap
 * yet and keeps what it made in g_bitmap; later calls only return that pointer.
 */
#include "MenuIcon.h"

#include "MenuIconPixels.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

using platform::MenuBitmap;

namespace shellext {

namespace {

std::mutex g_bitmapMutex;
// Made once, freed with the library (menus keep copies of it).
std::unique_ptr<MenuBitmap> g_bitmap;

} // namespace

MenuBitmap scaledBitmap(const std::uint32_t *source, int sourceSize, int size)
{
    MenuBitmap bitmap;
    // Invalid input gives the default-constructed bitmap rather than an error.
    if (!source || sourceSize <= 0 || size <= 0)
        return bitmap;
    bitmap.width = size;
    bitmap.height = size;
    bitmap.pixels.assign(std::size_t(size) * std::size_t(size), 0);
    const double scale = double(sourceSize) / double(size);
    for (int y = 0; y < size; ++y) {
        const double top = y * scale, bottom = (y + 1) * scale;
        for (int x = 0; x < size; ++x) {
            const double left = x * scale, right = (x + 1) * scale;
            double sum[4] = {0, 0, 0, 0};
            double area = 0;
            // Going from 24 to 16 the scale is 1.5, so target row 1 covers 1.5 to 3.0: source row
            // 1 weighs 0.5 and row 2 weighs 1.
            for (int sy = int(top); sy < sourceSize && sy < bottom; ++sy) {
                const double h = std::min(bottom, double(sy + 1)) - std::max(top, double(sy));
                for (int sx = int(left); sx < sourceSize && sx < right; ++sx) {
                    const double w = std::min(right, double(sx + 1)) - std::max(left, double(sx));
                    const std::uint32_t p = source[sy * sourceSize + sx];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * h * double((p >> (8 * c)) & 0xFF);
                    area += w * h;
                }
            }
            std::uint32_t pixel = 0;
            // Adding 0.5 rounds to nearest before the cast truncates; the cap keeps a channel
            // within its eight bits.
            for (int c = 0; c < 4; ++c)
                pixel |= std::uint32_t(std::min(255.0, sum[c] / area + 0.5)) << (8 * c);
            bitmap.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] = pixel;
        }
    }
    return bitmap;
}

const MenuBitmap *menuBitmap()
{
    std::lock_guard<std::mutex> lock(g_bitmapMutex);
    if (!g_bitmap) {
        std::unique_ptr<MenuBitmap> made(new (std::nothrow) MenuBitmap);
        if (!made)
            return nullptr;
        try {
            *made = scaledBitmap(kMenuIconPixels, kMenuIconSize, platform::MenuModel::kSmallIconSize);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        // Stored only after scaling succeeded, so a failed call leaves g_bitmap null for the next
        // one.
        g_bitmap = std::move(made);
    }
    return g_bitmap.get();
}

} // namespace shellext
