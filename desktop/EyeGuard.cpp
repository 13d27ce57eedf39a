/*
 * Turns a colour mode and offset into a temperature, the temperature into gamma ramps through
 * logarithm and power formulas, and loads the ramps into the displays. The calculations keep no
 * state; setEyeGuardTemperature alone reads and writes g_applied, which decides whether a restore
 * has anything to do.
 */
#include "desktop/EyeGuard.h"
#include "desktop/monitor/DesktopLog.h"

#include <QDebug>
#include <QtGlobal>

#include <cmath>

namespace {

// Whether a ramp of ours is loaded, so that restoring has something to undo.
bool g_applied = false;

QVector<quint16> channel(double factor)
{
    QVector<quint16> ramp(256);
    for (int i = 0; i < 256; ++i) {
        // Truncated toward zero; below 0 (temperatures under about 505 K,
        // which the settings cannot give) counts as 0.
        const double value = std::trunc(i * factor);
        ramp[i] = quint16(qBound(0.0, value, 65535.0));
    }
    return ramp;
}

} // namespace

int eyeGuardTemperature(int colorMode, int colorValue)
{
    const int offset = qBound(0, colorValue, kEyeGuardMaxOffset);
    return colorMode != 0 ? kEyeGuardNeutralKelvin + offset : kEyeGuardNeutralKelvin - offset;
}

platform::GammaRamp eyeGuardRamp(int kelvin)
{
    platform::GammaRamp ramp;
    if (kelvin < 1) {
        QVector<quint16> neutral(256);
        for (int i = 0; i < 256; ++i)
            neutral[i] = quint16(i * 256);
        ramp.red = ramp.green = ramp.blue = neutral;
        return ramp;
    }
    const double t = kelvin / 100.0;
    double red, green, blue;
    if (kelvin > 6600) {
        // At 6600 K the other branch runs: red 255, green about 255.6, blue about 252.5, so the
        // result is close to the neutral ramp but not equal to it.
        red = 329.698727446 * std::pow(t - 60, -0.1332047592);
        green = 288.1221695283 * std::pow(t - 60, -0.0755148492);
        blue = 255;
    } else {
        red = 255;
        green = 99.4708025861 * std::log(t) - 161.1195681661;
        // The logarithm needs t above 10, which the 2000 K limit ensures.
        blue = kelvin <= 2000 ? 0 : 138.5177312231 * std::log(t - 10) - 305.0447927307;
    }
    ramp.red = channel(red);
    ramp.green = channel(green);
    ramp.blue = channel(blue);
    return ramp;
}

void setEyeGuardTemperature(int kelvin)
{
    if (kelvin < 1 && !g_applied)
        return;
    QString error;
    if (!platform::gammaRamps().apply(eyeGuardRamp(kelvin), &error)) {
        qCDebug(lcDesktop, "Failed to set gamma ramp. Error: %s", qPrintable(error));
        return;
    }
    // Reached only after a successful load, so a failed restore leaves the flag set and can be
    // tried again.
    g_applied = kelvin >= 1;
}
