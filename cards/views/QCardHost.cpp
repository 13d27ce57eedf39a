#include "QCardHost.h"

#include <QWidget>

namespace {
QCardHost *g_host = nullptr;
}

QCardHost::~QCardHost()
{
    if (g_host == this)
        g_host = nullptr;
}

QCardHost *QCardHost::parentHost(const QWidget *card)
{
    return card ? dynamic_cast<QCardHost *>(card->parentWidget()) : nullptr;
}

QCardHost *QCardHost::instance()
{
    return g_host;
}

void QCardHost::setInstance(QCardHost *host)
{
    g_host = host;
}

QRect QCardHost::findFreeCardRect(const QSize &, QDialogSkinBase *)
{
    return QRect();
}

void QCardHost::countCardsByExpanded(int &expanded, int &other) const
{
    expanded = other = 0;
}

void QCardHost::countCardsByFixed(int &fixed, int &other) const
{
    fixed = other = 0;
}
