#pragma once

// What buttons and combos share as pressable controls: the pictures of their
// states (normalimage, hotimage, pushedimage, focusedimage, disabledimage)
// and the hot and pushed state followed from their mouse events.

#include "UIDefines.h"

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

struct TPressState
{
    bool hot = false;
    bool pushed = false;

    enum Change {
        None,     // not a mouse event of the state: the control handles it
        Changed,  // hot or pushed changed: the control repaints
        Released, // a press was released over the control: it repaints and activates
    };

    // Entering sets hot, leaving clears it; a press sets pushed, a release
    // clears it and is a click when the press was ours and ended over the
    // control (lParam not 0).
    Change Follow(const TEventUI &event)
    {
        switch (event.Type) {
        case UIEVENT_MOUSEENTER:
        case UIEVENT_MOUSELEAVE: hot = event.Type == UIEVENT_MOUSEENTER; return Changed;
        case UIEVENT_BUTTONDOWN: pushed = true; return Changed;
        case UIEVENT_BUTTONUP: {
            const bool wasPushed = pushed;
            pushed = false;
            return wasPushed && event.lParam != 0 ? Released : Changed;
        }
        default: return None;
        }
    }
};

} // namespace DuiLib
