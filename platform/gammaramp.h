#pragma once

// The gamma ramps of the displays: the tables through which the display
// hardware maps every colour channel before it shows a pixel. The
// eye-protection filter loads warmer or cooler ramps through this concern.
//
// The X11 backend loads the ramp into every active output's CRTC through
// XRandR (1.2 or later), resampled to the ramp size each CRTC takes, on the
// running Qt application's X connection. Where that is not possible (another
// platform plugin, no XRandR 1.2, a CRTC without a ramp, a refused request)
// it says why and leaves every display as it was.
//
// Use on the GUI thread.

#include <QString>
#include <QVector>

namespace platform {

// One table per channel, index 0 the darkest input; entries 0..65535.
struct GammaRamp
{
    QVector<quint16> red;
    QVector<quint16> green;
    QVector<quint16> blue;

    // Three tables of one size, at least 2 entries.
    bool isValid() const { return red.size() >= 2 && green.size() == red.size() && blue.size() == red.size(); }
    bool operator==(const GammaRamp &o) const { return red == o.red && green == o.green && blue == o.blue; }
};

// The ramp resampled to `size` entries by linear interpolation between the
// neighbouring entries (first and last entries kept); an invalid ramp for an
// invalid input or a size below 2.
GammaRamp resampleGammaRamp(const GammaRamp &ramp, int size);

class GammaRampBackend
{
public:
    virtual ~GammaRampBackend();

    // Loads `ramp` into every active display. False, with the reason in
    // *error (when given), when it cannot; no display is left changed then
    // (the ones changed before the failure get their old ramps back).
    virtual bool apply(const GammaRamp &ramp, QString *error) = 0;
};

// The backend in use (the X11 one unless a test installed another through
// gammaramp_p.h).
GammaRampBackend &gammaRamps();

} // namespace platform
