#include "core/QFileData.h"

#include "core/ImageHelpers.h"

void QFileData::registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<QFileData>("QFileData");
        qRegisterMetaType<QList<QFileData>>("QList<QFileData>");
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
// Registered before main so that a queued connection made early finds them.
const bool g_registered = (QFileData::registerMetaTypes(), true);
} // namespace

QString fileDataSuffixKey(const QFileData &item)
{
    const QString &source = item.isLink && !item.linkTarget.isEmpty() ? item.linkTarget : item.path;
    // Only the last path component counts: a dot in a folder name is no suffix.
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    return fileSuffix(source.mid(slash + 1)).toLower();
}
