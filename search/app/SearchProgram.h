#pragma once

// The start of the search program, from the command line to the end of the
// event loop:
//  1. the crash step (search_*.dmp, the reporter);
//  2. software OpenGL, the software scene graph for Qt Quick;
//  3. the settings and the command line; the high-DPI attributes when
//     Generals/EnableHighDpi is on;
//  4. the single-instance application (app id "NorvoSearch"), which a later
//     start only hands its keyword ("search:<keyword>" or "active") and
//     leaves with 0; a later silent start sends nothing;
//  5. the style sheet and the 12 px application font, the trash
//     confirmation, the main window with the messages of later starts and
//     the screen notifications;
//  6. a silent start keeps the window and the tray icon hidden and builds the
//     index; any other start shows the window;
//  7. after the event loop: the context-menu host's thread is stopped and the
//     single-instance lock is given up before the window goes.
//
// Locale text is UTF-8 (file names here are UTF-8), and the browser engine's
// sandbox is never switched off.

namespace searchapp {

// The application id of the single-instance channel.
inline const char *applicationId()
{
    return "NorvoSearch";
}

int runSearchProgram(int argc, char *argv[]);

} // namespace searchapp
