/*
 * Judges feedback input without any dialog. Screenshots pass two stages: a size filter over the
 * whole choice, then a walk that checks each file again just before adding it to a copy of the
 * current list.
 */
#include "FeedbackRules.h"

#include <QFileInfo>

#include <algorithm>

namespace feedback {

namespace {

bool acceptableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() <= kMaximumScreenshotBytes;
}

} // namespace

Description checkDescription(const QString &text)
{
    const int length = text.trimmed().size();
    if (length == 0)
        return Description::Empty;
    return length >= kMinimumDescription ? Description::Ok : Description::TooShort;
}

ScreenshotChoice addScreenshots(const QStringList &current, const QStringList &chosen)
{
    ScreenshotChoice c;
    c.list = current;
    c.chosen = chosen.size();
    c.remaining = std::max(0, kMaximumScreenshots - int(current.size()));
    QStringList kept;
    for (const QString &path : chosen) {
        // The size of a missing file reads as 0, so it passes this filter and is caught in the
        // walk.
        if (QFileInfo(path).size() > kMaximumScreenshotBytes)
            ++c.tooLarge;
        else
            kept << path;
    }
    if (c.allTooLarge())
        return c;
    // A duplicate uses up a step of the walk: with A listed and A, B, C chosen, two places remain
    // and only B is added.
    const int walk = std::min(int(kept.size()), c.remaining);
    for (int i = 0; i < walk; ++i) {
        const QString &path = kept.at(i);
        if (!acceptableFile(path)) {
            c.stoppedEarly = true;
            break;
        }
        if (c.list.contains(path))
            continue;
        if (c.list.size() < kMaximumScreenshots)
            c.list << path;
    }
    return c;
}

} // namespace feedback
