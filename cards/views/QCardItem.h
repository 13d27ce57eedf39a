#pragma once

// The painter of a card's items. The card's item view owns one hidden
// QCardItem and paints every tile (icon view) and row (list view) through
// paintRow; the same object styles and places the view's inline rename
// editor. The card also makes short-lived ones to get the names and icons of
// its special items (This PC, Recycle Bin, Control Panel).
//
// A QCardItem is never shown and takes no input; it is a widget so that it
// has a font, a fixed size and the settings connection. Its sizes come from
// CardItemMetrics for Desktop/DeskIconSize. GUI thread only.

#include "cards/skins/SkinPreset.h"
#include "core/QFileData.h"
#include "widgets/QImageHelper.h"

#include <QColor>
#include <QWidget>

#include <array>

class QLineEditKx;
struct CardItemMetrics;

class QCardItem : public QWidget
{
    Q_OBJECT

public:
    enum DropEdge { DropNone = 0, DropLeft = 1, DropRight = 2, DropTop = 3, DropBottom = 4 };
    enum SpecialId { SpecialNone = 0, SpecialComputer = 1, SpecialRecycleBin = 2, SpecialControlPanel = 3 };

    // itemStyle: 0 icon view (tiles), any other value list view (rows).
    QCardItem(int itemStyle, QWidget *parent = nullptr);

    void setItemStyle(int style);
    int itemStyle() const { return m_itemStyle; }
    // Accent colours, caption colour, the shortcut arrow and the link-icon
    // setting for a skin.
    void initForSkin(int skinId);
    void setAccentColors(const std::array<SkinColor, 6> &colors);
    void setCaptionColor(const QColor &color);

    // The name and icon of the special item `specialId` at `iconSide`
    // (logical pixels; the pixmap is rendered at the screen's ratio).
    void applySpecialItem(int iconSide);
    void setSpecialId(int specialId) { m_specialId = specialId; }
    int specialId() const { return m_specialId; }

    void setItem(const QFileData &item) { m_item = item; }
    const QFileData &item() const { return m_item; }
    void setDisplayName(const QString &name);
    // baseName, with the suffix when the caption shows it.
    QString displayText() const;

    // The delegate's entry: copies the state into the members and paints the
    // item into rect shrunk by 1 on every side. The painter is already
    // translated and clipped to the item.
    void paintRow(QPainter *p, const QRect &rect, const QFileData &item, int specialId, bool selected,
                  bool hovered, bool showExt, int dropEdge, bool editing);
    void paintItem(QPainter *p, const QRect &r);
    void paintIcon(QPainter *p, const QRect &iconRect);

    // The inline rename editor's look, and its place over the item's
    // caption for the item rectangle (view coordinates).
    void styleRenameEditor(QLineEditKx *editor);
    void placeRenameEditor(QWidget *editor, const QRect &itemRect);

    // The metrics for the current Desktop/DeskIconSize.
    static const CardItemMetrics &metrics();
    // Where the shortcut arrow goes on an icon: its bottom-left corner, a
    // third of the icon's side, 8 to 16 px in icon view, 6 to 10 in list view.
    static QRect shortcutArrowRect(const QRect &iconRect, int itemStyle);
    // The caption text as painted, elided to width - 5 px in `font`.
    static QString elidedCaption(const QString &text, const QFont &font, int width);

    // State, public for the view and for tests.
    int hoverState = 0;
    bool selected = false;
    bool editing = false;
    bool showExt = false;
    int dropEdge = DropNone;
    bool hideLinkIcon = true;

    QColor captionColor() const { return m_hasCaptionColor ? m_captionColor : QColor(255, 255, 255, 199); }
    const std::array<SkinColor, 6> &accentColors() const { return m_accentColors; }

public slots:
    // Re-reads Desktop/DeskIconSize (the argument is not used).
    void slotIconSizeChanged(int nValue);

private:
    QFont captionFont() const;
    void paintShortcutArrow(QPainter *p, const QRect &iconRect);
    void paintDropEdge(QPainter *p, const QRect &r);

    int m_itemStyle = 0;
    QFileData m_item;
    int m_specialId = SpecialNone;
    QImageHelper m_shortcutArrow;
    std::array<SkinColor, 6> m_accentColors{};
    bool m_hasCaptionColor = false;
    QColor m_captionColor;
};

// Reads an image file as an item icon: decoded at the size that fits
// `bound` (EXIF orientation applied; small images are scaled up), then
// fitted into a transparent square as wide as `bound`. A file that is no
// readable image gives a null image.
QImage loadScaledImage(const QString &path, const QSize &bound);
