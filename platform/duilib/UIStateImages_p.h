#pragma once

// The pictures of a pressable control's states (normalimage, hotimage,
// pushedimage, focusedimage, disabledimage), shared by buttons and combos.

#include <QString>

namespace DuiLib {

struct TStateImages
{
    QString normal;
    QString hot;
    QString pushed;
    QString focused;
    QString disabled;

    // True when `name` (lower case) is one of the state pictures.
    bool SetAttribute(const QString &name, const QString &value)
    {
        QString *slot = name == QLatin1String("normalimage")     ? &normal
                        : name == QLatin1String("hotimage")      ? &hot
                        : name == QLatin1String("pushedimage")   ? &pushed
                        : name == QLatin1String("focusedimage")  ? &focused
                        : name == QLatin1String("disabledimage") ? &disabled
                                                                 : nullptr;
        if (slot)
            *slot = value;
        return slot != nullptr;
    }

    // The picture of the current state, falling back to the normal one.
    QString Pick(bool enabled, bool hot_, bool pushed_, bool focused_) const
    {
        if (!enabled)
            return disabled.isEmpty() ? normal : disabled;
        if (pushed_ && !pushed.isEmpty())
            return pushed;
        if ((hot_ || pushed_) && !hot.isEmpty())
            return hot;
        if (focused_ && !focused.isEmpty())
            return focused;
        return normal;
    }
};

} // namespace DuiLib
