#pragma once

// The quick menu of a card's items, shown while the shell's item menu is
// still being built: cut, copy, copy path, delete, rename and an entry that
// turns into the way into the full menu once it is ready. A right press
// that closes it is not replayed to the card below.

#include "widgets/menu/FacileMenu.h"

class DesktopFileFallbackMenu : public FacileMenu
{
    Q_OBJECT

public:
    explicit DesktopFileFallbackMenu(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
