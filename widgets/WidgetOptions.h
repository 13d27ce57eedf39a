#pragma once

// The few points where the search program's build of the widget library
// behaves differently from the main program's. Both programs link the same
// library; the search program switches to its options once at start-up,
// before it builds any widget.

struct WidgetOptions
{
    int buttonTextPixelSize = 13;    // default text size of QPushButtonKx
    bool singleFrameImages = false;  // QImageHelper treats every image as one frame
    bool activeWindowRatio = false;  // devicePixelRatioFor looks at the active window, unclamped
    bool unboundedSvgCaches = false; // tint, source and pixmap caches never evict
    // QLineEditKx keeps a configured height (38 by default, see
    // QLineEditKx::setFieldHeight) instead of "at most 38", uses fixed text
    // colours at 12 px, keeps the default context menu and a fixed hover border.
    bool searchLineEdits = false;
    // FacileMenu rows at 12 px with the lighter hover and separator colours;
    // check marks only on rows without an icon; Return acts on disabled rows too.
    bool searchMenus = false;
    // Frameless windows of the search program. QShadowBorder: corner radius
    // fixed at 8, always painting its shadow, no geometry hook, drags resize
    // the window directly. QFramelessWindowHelper: no hooks, drag bounds,
    // work-area clamping or notify delay; title drags always go to the window
    // system; every move is reported; Esc passes; Alt+Space is blocked; the
    // window (a dialog excepted) is at least 656 x 536; title bars have a plain title and no
    // bottom line.
    bool searchFramelessWindows = false;
};

const WidgetOptions &widgetOptions();
void setWidgetOptions(const WidgetOptions &options);
// The options of the file-search program.
WidgetOptions searchProgramWidgetOptions();
