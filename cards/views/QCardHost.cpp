/*
 * Holds one registered host pointer and answers questions about cards by walking the host widget's
 * children. QCardHost is no QWidget itself, so the walks first cross-cast `this` and find nothing
 * when the implementing class is no widget. cards() feeds both counters and firstCardOfType, so
 * overriding it changes all three, while cardAtGlobalPos does its own walk.
 */
#include "QCardHost.h"

#include "cards/views/QDialogSkinBase.h"

#include <QWidget>

namespace {
QCardHost *g_host = nullptr;
}

QCardHost::~QCardHost()
{
    // A host that was already replaced through setInstance must not unregister its successor when
    // it dies.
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

QDialogSkinBase *QCardHost::cardAtGlobalPos(const QPoint &globalPos) const
{
    const auto *host = dynamic_cast<const QWidget *>(this);
    if (!host)
        return nullptr;
    const QObjectList &children = host->children();
    // Qt keeps a raised sibling at the end of the child list, so walking backwards meets the
    // topmost card first.
    for (int i = children.size() - 1; i >= 0; --i) {
        auto *card = qobject_cast<QDialogSkinBase *>(children.at(i));
        if (card && card->isVisible() && card->rect().contains(card->mapFromGlobal(globalPos)))
            return card;
    }
    return nullptr;
}

void QCardHost::createCustomCard(QDialogSkinBase *, const QString &) {}

void QCardHost::editCustomCard(QDialogSkinBase *) {}

void QCardHost::deleteCustomCard(QDialogSkinBase *) {}

void QCardHost::mergeFolderFileCards() {}

void QCardHost::splitDocsCard() {}

QList<QDialogSkinBase *> QCardHost::cards() const
{
    QList<QDialogSkinBase *> cards;
    if (const auto *widget = dynamic_cast<const QWidget *>(this)) {
        for (QObject *child : widget->children()) {
            if (auto *card = qobject_cast<QDialogSkinBase *>(child))
                cards << card;
        }
    }
    return cards;
}

void QCardHost::countCardsByExpanded(int &expanded, int &other) const
{
    expanded = other = 0;
    for (QDialogSkinBase *card : cards()) {
        if (!card->isVisible())
            continue;
        // A card that is expanded but folded counts as `other`; hidden cards were skipped above,
        // so the two sums cover the visible cards only.
        if (card->deskSettings().expanded() && !card->isFolded())
            ++expanded;
        else
            ++other;
    }
}

void QCardHost::countCardsByFixed(int &fixed, int &other) const
{
    fixed = other = 0;
    for (QDialogSkinBase *card : cards()) {
        if (!card->isVisible())
            continue;
        if (card->deskSettings().fixed())
            ++fixed;
        else
            ++other;
    }
}

// Unlike the two counters, this also finds hidden cards.
QDialogSkinBase *QCardHost::firstCardOfType(int type) const
{
    for (QDialogSkinBase *card : cards()) {
        if (card->partitionType() == type)
            return card;
    }
    return nullptr;
}
