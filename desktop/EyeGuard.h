#pragma once

// The eye-protection filter: the whole screen tinted warmer or cooler by a
// colour temperature loaded into the displays' gamma ramps
// (platform/gammaramp.h). 6600 K is neutral white; the settings offer 6600 K
// minus (warm mode) or plus (cool mode) an offset of 0 to 3000 K.
//
// GUI thread.

#include "platform/gammaramp.h"

// The offsets the eye-protection page offers.
constexpr int kEyeGuardNeutralKelvin = 6600;
constexpr int kEyeGuardMaxOffset = 3000;

// The temperature for the stored mode (0 warm, anything else cool) and
// offset; an offset outside 0..kEyeGuardMaxOffset (a hand-edited settings
// file) counts as the nearest end of that range.
int eyeGuardTemperature(int colorMode, int colorValue);

// The three 256-entry ramps for a temperature in kelvin; for a value below 1
// the neutral ramp (entry i = i x 256).
platform::GammaRamp eyeGuardRamp(int kelvin);

// Loads the ramps of eyeGuardRamp(kelvin) into the displays; a value below 1
// restores the neutral ramp, but only when this process loaded another one
// before (a program that tints the screen itself keeps its ramp). A display
// that refuses the ramp stays as it was, with one debug line saying why.
void setEyeGuardTemperature(int kelvin);
