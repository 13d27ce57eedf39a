#pragma once

// The title bar of a partition card: the title and four icon buttons
// (collapse/expand, skin, lock, partition menu). Operations reported through
// sigOperation: 0 menu, 1 collapse/expand, 2 lock/unlock, 3 skin; the rest
// is the card windows' title bar (QCardTitleBarBase).

#include "cards/views/QCardTitleBarBase.h"

class QCardTitleBar : public QCardTitleBarBase
{
    Q_OBJECT

public:
    QCardTitleBar(const QString &title, QWidget *parent = nullptr);
};
