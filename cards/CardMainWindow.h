#pragma once

// What the cards need of the main window, which links the card library and
// not the other way round. The main window installs itself when it is built
// (setCardMainWindow) and removes itself when it goes; without one the
// requests do nothing.

class CardMainWindow
{
public:
    virtual ~CardMainWindow();
    // Opens the skin dialog (or brings the open one to the front).
    virtual void requestSkinDialog() = 0;
    // Shows the main window on the desktop page's partition settings.
    virtual void showPartitionSettings() = 0;
};

// The installed main window, or null.
CardMainWindow *cardMainWindow();
// Installs it (not owned); null removes it.
void setCardMainWindow(CardMainWindow *window);
