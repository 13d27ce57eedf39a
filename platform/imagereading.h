#pragma once

// The one way the suite decodes a picture it did not draw itself: files the
// user points at (wallpapers, thumbnails, an avatar to upload, screenshots)
// and bytes from servers (the avatar, the captcha). Qt 5.15 decodes any
// size a header names (a 1.5 MB PNG can ask for 20000 x 20000 pixels, 1.6 GB
// as ARGB32), so the size is read from the header first and checked here
// before a single pixel is decoded:
// - no size in the header: refused;
// - larger than kMaxImagePixels as it would be decoded: refused. With a
//   `fit` size, a picture larger than that is decoded at the fitting size
//   where its format can (JPEG), so only that size counts; formats that
//   decode whole first and scale afterwards (PNG and the others) count their
//   whole size.
// - the result is scaled down to fit into `fit` (aspect kept) when given.
// A refusal gives a null image and *error says why. Any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

namespace platform {

// 64 megapixels: 256 MB as ARGB32, more than any screen or photo needs.
constexpr qint64 kMaxImagePixels = 64LL * 1024 * 1024;

QImage readBoundedImage(QImageReader &reader, const QSize &fit = QSize(), QString *error = nullptr);
// The file's format is told by its content, whatever its name says.
QImage readBoundedImage(const QString &path, const QSize &fit = QSize(), QString *error = nullptr);
QImage readBoundedImage(const QByteArray &bytes, const QSize &fit = QSize(), QString *error = nullptr);

} // namespace platform
