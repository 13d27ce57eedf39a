/*
 * Rounds a DPI up to the next bucket, with 192 as the ceiling, and applies it to a window: 110
 * gives 120, 240 gives 192.
 */
#include "SetupDpi.h"

#include "platform/duilib/UIWindowImplBase.h"

#include <QGuiApplication>
#include <QScreen>

int DpiBucket(int dpi)
{
    if (dpi <= 96)
        return 96;
    if (dpi <= 120)
        return 120;
    if (dpi <= 144)
        return 144;
    return 192;
}

int GetMainMonitorDPI()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

void SetWindowDpi(DuiLib::WindowImplBase *window, int dpi)
{
    if (window)
        window->SetDPI(DpiBucket(dpi));
}
