#pragma once

// The device-pixel ratio every self-painted widget renders its pixmaps at.

class QWidget;

// The ratio a widget should render at: the ratio of its screen (at least 1);
// without a widget, or a widget that has no screen yet, the ratio of the
// screen under the mouse cursor, then of the primary screen (each at least
// 1); 1 when there is no screen at all.
float devicePixelRatioFor(QWidget *widget = nullptr);

// The primary screen's ratio, at least 1; 1 when there is no screen.
float primaryDevicePixelRatio();
