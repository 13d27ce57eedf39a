#pragma once

// A card for the tests of the card base: records what the base hands to its
// subclass, with the partition card's limits.

#include "cards/views/QCardHost.h"
#include "cards/views/QDialogSkinBase.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QPixmap>
#include <QWidget>

class TestCard : public QDialogSkinBase
{
public:
    TestCard(const QString &iniPath, QWidget *host)
        : QDialogSkinBase(iniPath, host)
    {
        m_minimumContentSize = QSize(256, 300);
        m_collapsedHeight = 40;
        helper()->setMinimumContentSize(256, 300);
        updateResizeMode();
    }

    int colorsApplied = 0;
    int lastSkin = -1;
    bool lastPreview = false;
    bool contentVisible = true;
    int layoutsReady = 0;

protected:
    void applySkinColors(int skinId, bool preview) override
    {
        ++colorsApplied;
        lastSkin = skinId;
        lastPreview = preview;
    }
    void setExpandedContentVisible(bool visible) override { contentVisible = visible; }
    void expandedLayoutReady() override { ++layoutsReady; }
};

// A plain window standing in for the desktop host: no snapping, a picture
// of one colour.
class PlainHost : public QWidget, public QCardHost
{
public:
    PlainHost()
    {
        // Frameless, so that it covers the screen from its top-left corner.
        setWindowFlags(Qt::FramelessWindowHint);
        picture = QPixmap(2000, 1200);
        picture.fill(QColor(255, 0, 0));
        QCardHost::setInstance(this);
    }
    QPoint snapCardGeometry(QDialogSkinBase *, const QRect &proposed, int edges) override
    {
        lastProposed = proposed;
        lastEdges = edges;
        return snap;
    }
    void hideSnapGuides(QDialogSkinBase *) override { ++guidesHidden; }
    bool isCleanMode() const override { return cleanMode; }
    bool isPinnedTop() const override { return pinned; }
    QPixmap desktopPicture() override { return picture; }

    QPixmap picture;
    QPoint snap;
    QRect lastProposed;
    int lastEdges = -1;
    int guidesHidden = 0;
    bool cleanMode = false;
    bool pinned = false;
};
