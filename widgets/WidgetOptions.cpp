/*
 * Keeps one process-wide set of widget options and carries the cache choice over to the three SVG
 * caches. Widgets read the set through widgetOptions(); setWidgetOptions replaces it whole and
 * sets the cache limits in the same call.
 */
#include "WidgetOptions.h"

#include "widgets/SvgTint.h"

#include <climits>

namespace {

WidgetOptions &current()
{
    static WidgetOptions options;
    return options;
}

} // namespace

const WidgetOptions &widgetOptions()
{
    return current();
}

void setWidgetOptions(const WidgetOptions &options)
{
    current() = options;
    // Both branches set the limits, so a later call with the flag off bounds the caches again.
    if (options.unboundedSvgCaches) {
        svgSourceCache().setMaxCost(INT_MAX);
        tintedSvgCache().setMaxCost(INT_MAX);
        svgPixmapCache().setMaxCost(INT_MAX);
    } else {
        svgSourceCache().setMaxCost(1024);
        tintedSvgCache().setMaxCost(2048);
        svgPixmapCache().setMaxCost(8192);
    }
}

WidgetOptions searchProgramWidgetOptions()
{
    WidgetOptions o;
    o.buttonTextPixelSize = 12;
    o.singleFrameImages = true;
    o.activeWindowRatio = true;
    o.unboundedSvgCaches = true;
    o.searchLineEdits = true;
    o.searchMenus = true;
    o.searchFramelessWindows = true;
    return o;
}
