#pragma once

// A hot-key backend that binds nothing on the machine: it records every
// registration, refuses the pairs a test marks as held by another program,
// and lets a test press a key. Installed for the lifetime of the object.

#include "platform/hotkeys_p.h"

#include <QList>
#include <QPair>
#include <QSet>

namespace testsupport {

class FakeHotkeys final : public platform::HotkeyBackend
{
public:
    struct Registration
    {
        int id;
        unsigned virtualKey;
        unsigned modifiers; // with the no-repeat bit
    };

    FakeHotkeys() { platform::setHotkeyBackend(this); }
    ~FakeHotkeys() override { platform::setHotkeyBackend(nullptr); }

    // Pairs (virtual key, modifiers) held by another program.
    QSet<QPair<unsigned, unsigned>> heldElsewhere;
    QList<Registration> bound;
    int registerCalls = 0;
    bool available = true;

    bool isAvailable() override { return available; }

    platform::HotkeyResult registerHotkey(int id, unsigned virtualKey, unsigned modifiers) override
    {
        ++registerCalls;
        if (!available)
            return platform::HotkeyResult::Unavailable;
        if (heldElsewhere.contains(qMakePair(virtualKey, modifiers & 0xF)))
            return platform::HotkeyResult::Conflict;
        bound.append({id, virtualKey, modifiers});
        return platform::HotkeyResult::Ok;
    }

    bool unregisterHotkey(int id, unsigned virtualKey, unsigned modifiers) override
    {
        for (int i = 0; i < bound.size(); ++i) {
            const Registration &r = bound.at(i);
            if (r.id == id && r.virtualKey == virtualKey && (r.modifiers & 0xF) == modifiers) {
                bound.removeAt(i);
                return true;
            }
        }
        return false;
    }

    bool nativeEvent(const QByteArray &, void *) override { return false; }

    bool isBound(unsigned virtualKey, unsigned modifiers) const
    {
        for (const Registration &r : bound) {
            if (r.virtualKey == virtualKey && (r.modifiers & 0xF) == modifiers)
                return true;
        }
        return false;
    }

    const Registration *find(unsigned virtualKey, unsigned modifiers) const
    {
        for (const Registration &r : bound) {
            if (r.virtualKey == virtualKey && (r.modifiers & 0xF) == modifiers)
                return &r;
        }
        return nullptr;
    }

    // A press the way the system reports it.
    void press(unsigned virtualKey, unsigned modifiers) { deliver(virtualKey, modifiers); }
};

} // namespace testsupport
