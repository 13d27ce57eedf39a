/*
 * Lets the user try card skins live and then keep or drop the choice. The constructor builds the
 * header, the automatic-skin row and the chip section, then fills the section with one chip per
 * skin. Checking a chip makes it m_selected and announces its skin to the cards as a preview;
 * nothing is stored until the confirm button writes the settings. The skin selected at opening is
 * kept in m_originalSkinId, and the chips and the automatic switch correct each other by comparing
 * with it.
 */
#include "QDialogSkin.h"

#include "cards/skins/QSkinManager.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "widgets/ColorLabel.h"
#include "widgets/QIconWidget.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSkinChipItemKx.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/layout/QFlowLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Builds the coloured title strip and wires its close button to the same slot as the button that
// declines the change.
QRoundWidget *buildHeader(QDialogSkin *dialog)
{
    auto *header = new QRoundWidget(dialog);
    header->setFixedHeight(52);
    header->setRadius(8, 8, 0, 0);
    header->setBackgroundGradient({{0.0, QColor(QStringLiteral("#3d56d9"))},
                                   {0.42, QColor(QStringLiteral("#4a6cf7"))},
                                   {1.0, QColor(QStringLiteral("#6b8cff"))}},
                                  1);
    auto *title = new QLabel(QDialogSkin::tr("分区皮肤"), header);
    title->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:14px;font-weight:bold"));
    auto *subtitle = new QLabel(QDialogSkin::tr("应用 · 实机预览换装"), header);
    subtitle->setStyleSheet(QStringLiteral("color:#D1FFFFFF;font-size:10px;font-weight:400"));
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->setContentsMargins(0, 0, 0, 0);
    text->addStretch();
    text->addWidget(title);
    text->addSpacing(2);
    text->addWidget(subtitle);
    text->addStretch();
    auto *icon = new QIconWidget(header);
    icon->image().load(QStringLiteral(":/Img/res/icon-skin-sparkle-light.svg"), 1, 1);
    icon->setColors(QStringLiteral("#2EFFFFFF"), QStringLiteral("#2EFFFFFF"));
    icon->setFixedSize(icon->sizeHint());
    QPushButtonKx *close = QPushButtonKx::createAuthCloseButton(header);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialogSkin::slotBtnCloseClicked);
    auto *row = new QHBoxLayout(header);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(16);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addLayout(text);
    row->addStretch();
    row->addWidget(close);
    row->addSpacing(16);
    return header;
}

} // namespace

QDialogSkin::QDialogSkin(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QFramelessWindowHelper *frame = helper();
    frame->setResizable(false);
    frame->setFixedContentSize(520, 624);
    // Equals the fixed height of the header, so the two must be changed together.
    frame->titleHeight = 52;

    QRoundWidget *header = buildHeader(this);
    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")), 0, 0, 8, 8, centralContent());

    // Both builders must run before the chips are made: the first creates the hint and the switch,
    // the second the flow layout that receives the chips.
    QWidget *autoRow = buildAutoSkinRow(body);
    QWidget *section = buildSkinSection(body);

    const int stored = QSettingManager::instance()->cardSkinId();
    for (int id : QSkinManager::skinIds()) {
        auto *chip = new QSkinChipItemKx(id, this);
        chip->applyChipStyle();
        // A skin without a key gets no name on its chip.
        if (!QSkinManager::skinKey(id).isEmpty())
            chip->setChipName(QSkinManager::skinName(id));
        chip->setAutoExclusive(true);
        m_chips.append(chip);
        m_skinFlow->addWidget(chip);
        if (id == stored)
            m_selected = chip;
    }
    // If no chip carries the stored id, the first chip stands in, so that something is selected
    // whenever there are chips.
    if (!m_selected && !m_chips.isEmpty())
        m_selected = m_chips.first();
    // The initial check comes before the connections below. The other way round, merely opening
    // the dialog would send a preview to the cards.
    if (m_selected)
        m_selected->setChecked(true);
    for (QSkinChipItemKx *chip : qAsConst(m_chips))
        connect(chip, &QSkinChipItemKx::toggled, this, &QDialogSkin::slotSkinItemToggled);
    // Taken from the selected chip and not from the settings, so after the fallback above it is
    // the first chip's id. It must be set before the hint is worked out, which compares against
    // it.
    m_originalSkinId = m_selected ? m_selected->skinId() : -1;
    updateAutoSkinHint();

    auto *later = new QPushButtonKx(tr("暂不设置"), QPushButtonKx::StyleOutline, body);
    // The two buttons take 202 + 274 = 476 pixels; against the 488 pixel rows above, the stretch
    // between them is left with 12.
    later->setFixedSize(202, 38);
    m_okButton = new QPushButtonKx(tr("确认使用"), QPushButtonKx::StylePrimary, body);
    m_okButton->setFixedSize(274, 38);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(later);
    buttons->addStretch();
    buttons->addWidget(m_okButton);

    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(16, 14, 16, 16);
    column->addWidget(autoRow);
    column->addSpacing(10);
    column->addWidget(section, 1);
    column->addSpacing(10);
    column->addStretch();
    column->addWidget(createColorLabel(body, 1, QStringLiteral("#E8EAEF")), 1);
    column->addSpacing(10);
    column->addLayout(buttons);

    auto *root = new QVBoxLayout(centralContent());
    root->setSpacing(0);
    root->setContentsMargins(8, 8, 8, 8);
    root->addWidget(header);
    root->addWidget(body, 1);

    connect(m_autoSkinSwitch, &QSettingSwitchKx::toggled, this, &QDialogSkin::onAutoSkinToggled);
    connect(m_okButton, &QPushButton::clicked, this, &QDialogSkin::slotBtnOKClicked);
    connect(later, &QPushButton::clicked, this, &QDialogSkin::slotBtnCloseClicked);
}

// Creates the switch and the hint label. The switch takes its stored state here, before its signal
// is connected, and the hint stays empty until the constructor knows the original skin.
QWidget *QDialogSkin::buildAutoSkinRow(QWidget *parent)
{
    auto *row = new QRoundWidget(parent);
    row->setFixedSize(488, 64);
    row->setRadius(12, 12, 12, 12);
    row->setBorderWidth(1);
    row->setBorderColor(QColor(QStringLiteral("#DDE5FF")));
    row->setBackgroundGradient(
        {{0.0, QColor(QStringLiteral("#EFF4FF"))}, {1.0, QColor(QStringLiteral("#F8F6FF"))}}, 1);
    auto *badge = new QLabel(QStringLiteral("AI"), row);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("color:white;font-size:15px;font-weight:bold;border-radius:9px;"
                       "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #3966EF,stop:1 #785DEA)"));
    auto *title = new QLabel(tr("随壁纸智能换肤"), row);
    title->setStyleSheet(QStringLiteral("color:#202C4A;font-size:14px;font-weight:bold"));
    m_autoSkinHint = new QLabel(row);
    m_autoSkinHint->setStyleSheet(QStringLiteral("color:#576681;font-size:11px"));
    m_autoSkinSwitch = new QSettingSwitchKx(row);
    // The switch has no caption of its own, so assistive tools are given the title beside it.
    m_autoSkinSwitch->setAccessibleName(title->text());
    m_autoSkinSwitch->setChecked(QSettingManager::instance()->autoWallpaperSkin());
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(title);
    text->addSpacing(3);
    text->addWidget(m_autoSkinHint);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(badge);
    layout->addLayout(text, 1);
    layout->addWidget(m_autoSkinSwitch);
    return row;
}

// Builds the framed chip area and sets m_skinFlow, still empty, for the constructor to fill.
QWidget *QDialogSkin::buildSkinSection(QWidget *parent)
{
    auto *section = new QRoundWidget(parent);
    // At least 488 x 162; it takes the height the dialog leaves so that more
    // chips show at once, and scrolls the rest.
    section->setFixedWidth(488);
    section->setMinimumHeight(162);
    section->setRadius(12, 12, 12, 12);
    section->setBorderWidth(1);
    // The first two hex digits are the alpha: 0x33 is 51 of 255, a border at 20 percent opacity.
    section->setBorderColor(QColor(QStringLiteral("#334A6BF7")));
    section->setBackgroundGradient(
        {{0.0, QColor(QStringLiteral("#F8FAFF"))}, {1.0, QColor(QStringLiteral("#FFFFFF"))}}, 2);
    auto *sectionTitle = new QLabel(tr("免费皮肤"), section);
    sectionTitle->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:12px;font-weight:bold;"));
    auto *sectionHint = new QLabel(tr("点击即可预览"), section);
    sectionHint->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:10px;"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(sectionTitle);
    titleRow->addStretch();
    titleRow->addWidget(sectionHint);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollAreaWidget"));
    // The selector names the object, so the transparent background applies to this widget and is
    // not inherited by the chips inside it.
    content->setStyleSheet(QStringLiteral("QWidget#ScrollAreaWidget{ background-color:transparent;}"));
    m_skinFlow = new QFlowLayout(QMargins(2, 2, 2, 2), 10, 6);
    content->setLayout(m_skinFlow);
    auto *area = new QScrollArea(section);
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which makes the flow layout wrap its chips to
    // it; this is why no horizontal scrolling is needed.
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignCenter);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    area->setObjectName(QStringLiteral("ScrollAreaWidget"));
    area->setStyleSheet(QStringLiteral("QScrollArea#ScrollAreaWidget{ background-color:transparent;}"));
    area->setWidget(content);
    // The native bar is hidden but still holds the scroll position, and the overlay bar is built
    // on it.
    auto *bar = new QSuspendedScrollBar(Qt::Vertical, true, area, section, area->verticalScrollBar());
    bar->setMargins(0, 40, 4, 12);

    auto *column = new QVBoxLayout(section);
    column->setSpacing(0);
    column->setContentsMargins(10, 10, 10, 12);
    column->addLayout(titleRow);
    column->addSpacing(10);
    column->addWidget(area, 1);
    return section;
}

// Gives -1 when there are no chips. m_originalSkinId is -1 in that case too, so the selection
// counts as unchanged.
int QDialogSkin::selectedId() const
{
    return m_selected ? m_selected->skinId() : -1;
}

// The automatic skin starts from the original skin, so switching it on drops a different pick.
// Opened with skin 3 and previewing 5, it checks chip 3 again; that runs slotSkinItemToggled,
// which moves m_selected and previews 3. The switch stays on there because the id is the original
// one.
void QDialogSkin::onAutoSkinToggled(bool on)
{
    if (on && selectedId() != m_originalSkinId) {
        for (QSkinChipItemKx *chip : qAsConst(m_chips)) {
            if (chip->skinId() == m_originalSkinId) {
                chip->setChecked(true);
                break;
            }
        }
    }
    updateAutoSkinHint();
}

// Tells the user what confirming would do, judged from the switch, the stored setting and whether
// the selection is still the original one. It must run after each change to the switch or to
// m_selected.
void QDialogSkin::updateAutoSkinHint()
{
    const bool switchOn = m_autoSkinSwitch->isChecked();
    const bool storedOn = QSettingManager::instance()->autoWallpaperSkin();
    const bool starting = selectedId() == m_originalSkinId;
    // With no chip selected the first known skin is named, or id 0 if there is none, the same
    // fallback the confirm button uses.
    const int nameId = m_selected ? m_selected->skinId() : QSkinManager::skinIds().value(0);
    const QString name = QSkinManager::skinName(nameId);
    QString text;
    // Tested first because a different pick outweighs the switch: it can stay on beside another
    // skin when the automatic skin is already stored, and confirming then ends it.
    if (switchOn && !starting)
        text = tr("确认使用「%1」后，将关闭自动换肤。").arg(name);
    else if (switchOn && !storedOn)
        text = tr("确认后立即匹配当前壁纸，之后随壁纸变化自动换肤。");
    else if (switchOn)
        text = tr("当前使用「%1」，壁纸变化时自动更新。").arg(name);
    else if (storedOn && starting)
        text = tr("确认后保留「%1」，壁纸变化时不再换肤。").arg(name);
    else
        text = tr("壁纸切换时，自动从可用皮肤中挑选配色相衬的一款。");
    m_autoSkinHint->setText(text);
}

void QDialogSkin::slotBtnCloseClicked()
{
    // Set before close() so the outcome is in place while the close is handled. Closing this way
    // stores no setting and leaves applied untouched.
    result = -1;
    close();
}

void QDialogSkin::slotBtnOKClicked()
{
    applied = true;
    QSettingManager *settings = QSettingManager::instance();
    const int id = m_selected ? m_selected->skinId() : QSkinManager::skinIds().value(0);
    // Picking another skin by hand ends the automatic wallpaper skin.
    settings->setAutoWallpaperSkin(m_autoSkinSwitch->isChecked() && id == m_originalSkinId);
    QLogWorker::logEvent(102007, QStringLiteral("皮肤设置"));
    // For the skin already stored, the cards are told directly, with the preview flag false in
    // contrast to the previews sent while trying chips.
    if (id == settings->cardSkinId())
        settings->notifyCardSkinChanged(id, false);
    else
        settings->setCardSkinId(id);
    result = 0;
    close();
}

// Runs for the chip being checked and for the one losing its check; only the former is acted on.
// The chip comes from sender(), so a direct call does nothing.
void QDialogSkin::slotSkinItemToggled(bool bChecked)
{
    if (!bChecked)
        return;
    auto *chip = qobject_cast<QSkinChipItemKx *>(sender());
    if (!chip)
        return;
    // Leaves exactly one chip checked. The signals of the others are blocked so that clearing them
    // does not enter this slot again.
    for (QSkinChipItemKx *other : qAsConst(m_chips)) {
        if (other != chip && other->isChecked()) {
            const QSignalBlocker blocker(other);
            other->setChecked(false);
        }
    }
    // Must precede the switch change below, since that runs onAutoSkinToggled, which reads the
    // selection for the hint.
    m_selected = chip;
    // Picking another skin while the automatic skin is not yet stored takes
    // the switch back; onAutoSkinToggled then only updates the hint.
    if (!QSettingManager::instance()->autoWallpaperSkin() && chip->skinId() != m_originalSkinId
        && m_autoSkinSwitch->isChecked())
        m_autoSkinSwitch->setChecked(false);
    updateAutoSkinHint();
    // Every card shows the skin at once, marked as a preview.
    QSettingManager::instance()->notifyCardSkinChanged(chip->skinId(), true);
}

// Finds an existing skin dialog among the application's top-level windows, hidden ones included,
// or returns null. The caller gets no ownership of it.
QDialogSkin *findSkinDialog()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevels) {
        if (auto *dialog = qobject_cast<QDialogSkin *>(widget))
            return dialog;
    }
    return nullptr;
}
