#pragma once

// The frame every account dialog shares: not resizable, a fixed content
// size, the "#FAFBFC" title bar with a bold title and the chrome close
// button (which sets the result 7 and closes), and the white panel below it
// with its lower corners rounded. The caller fills the returned panel.

#include <QString>

class QDialogEx;
class QRoundWidget;

QRoundWidget *buildAccountDialogFrame(QDialogEx *dialog, const QString &title, int contentWidth,
                                      int contentHeight);
