// The new-partition dialog: its window, the reading of its fields, the
// debounced preview and the create and cancel steps.
#include "desktop/QDialogNewCard.h"
#include "desktop/monitor/DesktopLog.h"

#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"
#include "core/QLogWorker.h"
#include "desktop/NewCardRules.h"
#include "desktop/monitor/QTaskScanPartitionPreview.h"
#include "platform/base/userfolders.h"
#include "platform/windowmanager.h"
#include "widgets/ColorLabel.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/layout/QFlowLayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 540;
constexpr int kContentHeight = 520;
constexpr int kEventCreate = 102012;

const char kGreyHintStyle[] = "color:#8b90a0;font-size:11px;";
const char kRedHintStyle[] = "color:#c0392b;font-size:11px;";

const char kChipStyle[] =
    "QPushButton {  border: 1px solid #e8eaef;  background: #ffffff;  border-radius: 15px;  padding: 6px 12px;  "
    "font-size: 12px;  color: #5c6178;  outline: none;}QPushButton:hover:!checked {  border-color: rgba(74, 108, "
    "247, 0.45);  background: rgba(74, 108, 247, 0.04);}QPushButton:checked {  border: 1px solid rgba(74, 108, "
    "247, "
    "0.45);  background: rgba(74, 108, 247, 0.08);  color: #4a6cf7;  font-weight: 600;}QPushButton:pressed {  "
    "background: rgba(74, 108, 247, 0.12);}";

// A rich-text section label: title, then an optional grey hint and red mark.
QLabel *sectionLabel(QWidget *parent, const QString &title, const QString &hint = QString(),
                     const QString &mark = QString())
{
    // The label is rich text, so title, hint and mark are escaped; otherwise a < in a translation
    // would be read as a tag.
    QString html =
        QStringLiteral("<span style='font-weight:600;color:#5c6178;'>%1</span>").arg(title.toHtmlEscaped());
    if (!hint.isEmpty())
        html +=
            QStringLiteral(" <em style='font-style:normal;font-weight:400;color:#8b90a0;margin-left:4px;'>%1</em>")
                .arg(hint.toHtmlEscaped());
    if (!mark.isEmpty())
        html +=
            QStringLiteral(" <em style='font-style:normal;font-weight:600;color:#c0392b;margin-left:4px;'>%1</em>")
                .arg(mark.toHtmlEscaped());
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(QStringLiteral("font-size:12px;background:transparent;"));
    return label;
}

// A grey note in rich text (the texts carry their own <b> parts).
QLabel *noteLabel(QWidget *parent, const QString &html, int indent = 0)
{
    auto *label = new QLabel(QStringLiteral("<span style='color:#8b90a0;'>%1</span>").arg(html), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QString style = QStringLiteral("font-size:11px;background:transparent;");
    if (indent > 0)
        style += QStringLiteral("padding-left:%1px;").arg(indent);
    label->setStyleSheet(style);
    return label;
}

// A white rounded panel with a thin border.
QRoundWidget *panel(QWidget *parent, const QColor &background, const QColor &border)
{
    auto *w = new QRoundWidget(background, parent);
    w->setRadius(10, 10, 10, 10);
    w->setBorderWidth(1);
    w->setBorderColor(border);
    return w;
}

// A plain widget with a vertical layout without margins.
QVBoxLayout *bareColumn(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLineEditKx *lineEdit(QWidget *parent, const QString &placeholder, const char *name)
{
    auto *edit = new QLineEditKx(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGlowEnabled(false);
    edit->setFixedHeight(36);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

// The sections are built first because the connections below need the widgets they create. The
// type, extension, keyword, check box and period signals are connected only here, after the
// defaults are set, so building the sections starts no preview.
QDialogNewCard::QDialogNewCard()
    : QDialogEx(nullptr, 8)
{
    setObjectName(QStringLiteral("QDialogNewCard"));
    setWindowTitle(tr("新建分区"));
    QRoundWidget *body = buildTitledFrame(tr("新建分区"), kContentWidth, kContentHeight);
    // The title bar's button leaves its own result (the frame's handler,
    // connected first, closes the window after it).
    disconnect(helper(), &QFramelessWindowHelper::sigTitlebarBtnClicked, this, nullptr);
    connect(helper(), &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int button) {
        if (button != QFramelessWindowHelper::ChromeCloseButton)
            return;
        // Set before close(), because closeEvent() only replaces a ResultOk that was not
        // confirmed.
        result = ResultTitleClose;
        close();
    });

    m_scrollArea = new QScrollArea(body);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    m_scrollArea->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollAreaWidget"));
    content->setStyleSheet(QStringLiteral("QWidget#ScrollAreaWidget{ background-color:transparent;}"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildFolderSection(content));
    column->addWidget(buildNameSection(content));
    column->addWidget(buildFilterSection(content));
    column->addWidget(buildPreviewPanels(content));
    m_footerHint = new QLabel(tr("过滤规则可全部留空：只选整理目录即可创建。"), content);
    m_footerHint->setStyleSheet(QLatin1String(kGreyHintStyle));
    column->addWidget(m_footerHint);
    // Takes up spare height, so the sections stay together at the top.
    column->addStretch();
    // The scroll area takes ownership of content, which was created without a parent.
    m_scrollArea->setWidget(content);
    new QSuspendedScrollBar(Qt::Vertical, true, m_scrollArea, body, m_scrollArea->verticalScrollBar());

    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 14, 16, 16);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_scrollArea, 1);
    bodyLayout->addSpacing(12);
    bodyLayout->addWidget(buildFooter(body));

    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(PreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, &QDialogNewCard::slotPreviewTimeout);
    connect(m_typeGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            [this](QAbstractButton *button) { slotTypeChipClicked(m_typeGroup->id(button)); });
    connect(m_extEdit, &QLineEdit::textChanged, this, &QDialogNewCard::slotFilterChanged);
    connect(m_keywordEdit, &QLineEdit::textChanged, this, &QDialogNewCard::slotFilterChanged);
    connect(m_hideTempCheck, &QAbstractButton::toggled, this, &QDialogNewCard::slotFilterChanged);
    // Picking a period drops the stored value that loadPartition() kept. The same signal fires
    // when loadPartition() moves the list, which is why it sets m_keptRecentDays afterwards.
    connect(m_periodCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        m_keptRecentDays = 0;
        slotFilterChanged();
    });
    connect(m_recentOnlyCheck, &QAbstractButton::toggled, this, [this](bool checked) {
        m_periodCombo->setEnabled(checked);
        slotFilterChanged();
    });

    m_customPanel->setVisible(checkedType() == CustomTypeOwnList);
    updateTypeSummary();
    setPreviewText(tr("选择整理目录后可预览将显示的文件数量"));
    // Opened from another program or the desktop, the dialog has no window
    // to centre over.
    helper()->centerOnPrimaryScreen();
}

// Cancels a running scan and cuts it off from the dialog without waiting for its thread.
QDialogNewCard::~QDialogNewCard()
{
    stopPreviewScan();
}

// ResultOk is passed on only if slotCreate() confirmed it; reached any other way it becomes
// ResultClosed. The flag is cleared first, so an earlier confirmation does not count for a new
// run.
int QDialogNewCard::exec()
{
    m_accepted = false;
    const int answer = QDialogEx::exec();
    return answer == ResultOk && !m_accepted ? int(ResultClosed) : answer;
}

// --- the window ----------------------------------------------------------------------------

QWidget *QDialogNewCard::buildFolderSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    QVBoxLayout *layout = bareColumn(section, 8);
    layout->addWidget(sectionLabel(section, tr("整理目录"), QString(), tr("必选")));

    auto *row = panel(section, Qt::white, QColor(74, 108, 247, 72));
    row->setGradientColors(QColor(74, 108, 247, 10), Qt::white);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 12, 14, 12);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(
        new QSvgLabelLw(QStringLiteral(":/Img/res/colorsvg/icon-folder.svg"), QSize(20, 20), row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_dirLabel = new QLabel(tr("尚未选择"), row);
    m_dirLabel->setObjectName(QStringLiteral("dirLabel"));
    m_dirLabel->setStyleSheet(QStringLiteral("color:#2C3039;font-size:13px;font-weight:600;"));
    m_dirLabel->setWordWrap(false);
    // With no minimum width and an ignored size hint, a long path cannot widen the dialog. The
    // label takes the width it is given and refreshDirLabel() shortens the path to fit.
    m_dirLabel->setMinimumWidth(0);
    m_dirLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // eventFilter() uses this to shorten the path again whenever the label's width changes.
    m_dirLabel->installEventFilter(this);
    m_dirHintLabel = new QLabel(tr("选择后，分区内修改将同步到此文件夹"), row);
    m_dirHintLabel->setObjectName(QStringLiteral("dirHintLabel"));
    m_dirHintLabel->setStyleSheet(QLatin1String(kGreyHintStyle));
    m_dirHintLabel->setWordWrap(true);
    texts->addWidget(m_dirLabel);
    texts->addWidget(m_dirHintLabel);
    rowLayout->addLayout(texts, 1);
    m_browseButton = new QPushButtonKx(tr("选择…"), QPushButtonKx::StyleOutline, row);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    m_browseButton->setSizePreset(QPushButtonKx::SizeSmall);
    m_browseButton->setFixedHeight(28);
    connect(m_browseButton, &QPushButton::clicked, this, &QDialogNewCard::slotBrowseDir);
    rowLayout->addWidget(m_browseButton);
    layout->addWidget(row);
    return section;
}

QWidget *QDialogNewCard::buildNameSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    QVBoxLayout *layout = bareColumn(section, 6);
    layout->addWidget(sectionLabel(section, tr("分区名称"), tr("默认与文件夹名相同"), tr("必填")));
    m_nameEdit = lineEdit(section, tr("输入分区名称"), "nameEdit");
    // textEdited is emitted for typing but not for setText(), so a name filled in from the folder
    // does not count as the user's own.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { m_nameEdited = true; });
    layout->addWidget(m_nameEdit);
    return section;
}

// Creates the fields that previewFilter() later reads and loadPartition() fills. The period list
// starts disabled and is switched by the check box's connection in the constructor.
QWidget *QDialogNewCard::buildFilterSection(QWidget *parent)
{
    QRoundWidget *section = panel(parent, Qt::white, QColor(QStringLiteral("#e8ebf2")));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new QLabel(tr("过滤规则"), section);
    title->setStyleSheet(QStringLiteral("color:#2C3039;font-size:13px;font-weight:600;"));
    auto *optional = new QLabel(tr("可选 · 仅影响本分区文件列表"), section);
    optional->setStyleSheet(QLatin1String(kGreyHintStyle));
    header->addWidget(title);
    header->addWidget(optional);
    header->addStretch();
    layout->addLayout(header);
    layout->addWidget(sectionLabel(section, tr("文件类型"), tr("单选")));

    auto *chips = new QFlowLayout(QMargins(), 8, 8);
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);
    const QStringList captions{tr("全部"), tr("文档"),   tr("图片"),   tr("设计稿"),
                               tr("视频"), tr("压缩包"), tr("自定义…")};
    // The position in captions is the chip's id, and customs() stores that id as typeId. The order
    // must therefore match the CustomType values; inserting a caption in the middle would change
    // the meaning of stored partitions.
    for (int id = 0; id < captions.size(); ++id) {
        auto *chip = new QPushButton(captions.at(id), section);
        chip->setObjectName(QStringLiteral("typeChip%1").arg(id));
        chip->setCheckable(true);
        chip->setFlat(true);
        chip->setAutoExclusive(false);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        chip->setStyleSheet(QLatin1String(kChipStyle));
        m_typeGroup->addButton(chip, id);
        m_typeChips.insert(id, chip);
        chips->addWidget(chip);
    }
    // Starting with a checked chip in an exclusive group means a click can move the choice but not
    // clear it.
    m_typeChips.value(CustomTypeAll)->setChecked(true);
    layout->addLayout(chips);

    m_customPanel = new QRoundWidget(QColor(74, 108, 247, 10), section);
    m_customPanel->setObjectName(QStringLiteral("customPanel"));
    m_customPanel->setRadius(10, 10, 10, 10);
    m_customPanel->setBorderWidth(1);
    m_customPanel->setBorderColor(QColor(74, 108, 247, 90));
    m_customPanel->setBorderStyle(Qt::DashLine);
    auto *customLayout = new QVBoxLayout(m_customPanel);
    customLayout->setContentsMargins(12, 12, 12, 12);
    customLayout->setSpacing(8);
    customLayout->addWidget(sectionLabel(m_customPanel, tr("扩展名列表"), tr("分号分隔 · 须带点")));
    m_extEdit = lineEdit(m_customPanel, tr("例 .pdf;.docx;.dwg"), "extEdit");
    customLayout->addWidget(m_extEdit);
    customLayout->addWidget(noteLabel(
        m_customPanel,
        tr("不区分大小写；不支持 * 通配；留空视为未设置类型过滤。<b>仅对文件生效，文件夹始终显示。</b>")));
    layout->addWidget(m_customPanel);

    m_typeSummaryLabel = new QLabel(section);
    m_typeSummaryLabel->setObjectName(QStringLiteral("typeSummaryLabel"));
    m_typeSummaryLabel->setWordWrap(true);
    layout->addWidget(m_typeSummaryLabel);
    layout->addWidget(noteLabel(section, tr("文件类型（含自定义扩展名）<b>仅对文件生效，文件夹始终显示</b>。")));

    auto *keywords = new QVBoxLayout;
    keywords->setSpacing(6);
    keywords->addWidget(sectionLabel(section, tr("文件名包含"), tr("可选 · 逗号分隔")));
    m_keywordEdit = lineEdit(section, tr("留空表示不过滤"), "keywordEdit");
    keywords->addWidget(m_keywordEdit);
    keywords->addWidget(noteLabel(section, tr("对<b>文件与文件夹</b>均按名称匹配；留空表示名称不过滤。")));
    layout->addLayout(keywords);

    m_hideTempCheck = new QCheckBoxKx(tr("隐藏临时文件"), section);
    m_hideTempCheck->setObjectName(QStringLiteral("hideTempCheck"));
    m_hideTempCheck->setChecked(true);
    layout->addWidget(m_hideTempCheck);
    layout->addWidget(
        noteLabel(section, tr(".tmp .log .cache、~$ 开头 · <b>仅对文件生效，文件夹始终显示</b>"), 22));

    auto *recent = new QHBoxLayout;
    recent->setSpacing(8);
    m_recentOnlyCheck = new QCheckBoxKx(tr("只显示最近修改"), section);
    m_recentOnlyCheck->setObjectName(QStringLiteral("recentOnlyCheck"));
    m_periodCombo = new QComboBoxKx(section);
    m_periodCombo->setObjectName(QStringLiteral("periodCombo"));
    // The item data holds the number of days. selectedRecentDays() returns it and loadPartition()
    // searches by it, so caption and data have to agree.
    m_periodCombo->addItem(tr("90 天内"), 90);
    m_periodCombo->addItem(tr("30 天内"), 30);
    m_periodCombo->addItem(tr("7 天内"), 7);
    m_periodCombo->setFixedSize(100, 28);
    m_periodCombo->setEnabled(false);
    recent->addWidget(m_recentOnlyCheck);
    recent->addWidget(m_periodCombo);
    recent->addStretch();
    layout->addLayout(recent);
    layout->addWidget(noteLabel(section, tr("<b>仅对文件</b>按修改时间过滤；文件夹始终显示"), 22));
    return section;
}

// Builds the count line with its spinner and, below it, the warning. The warning starts hidden and
// is shown only by slotScanFinished(); each change of folder or rules hides it again.
QWidget *QDialogNewCard::buildPreviewPanels(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    QVBoxLayout *layout = bareColumn(holder, 16);

    m_previewPanel = panel(holder, QColor(QStringLiteral("#F0F4FF")), QColor(74, 108, 247, 56));
    auto *previewLayout = new QHBoxLayout(m_previewPanel);
    previewLayout->setContentsMargins(12, 10, 12, 10);
    previewLayout->setSpacing(8);
    m_previewSpinner = new QRotateCtrlLw(m_previewPanel);
    m_previewSpinner->setFixedSize(16, 16);
    m_previewSpinner->setStep(12);
    m_previewSpinner->setInterval(20);
    m_previewSpinner->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), QColor(QStringLiteral("#4a6cf7")))
            .toUtf8());
    m_previewSpinner->hide();
    m_previewLabel = new QLabel(m_previewPanel);
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    m_previewLabel->setWordWrap(true);
    m_previewLabel->setStyleSheet(QStringLiteral("color:#5c6370;font-size:12px;"));
    previewLayout->addWidget(m_previewSpinner, 0, Qt::AlignVCenter);
    previewLayout->addWidget(m_previewLabel, 1);
    layout->addWidget(m_previewPanel);

    m_emptyWarning = panel(holder, QColor(QStringLiteral("#FFF8F0")), QColor(230, 126, 34, 90));
    m_emptyWarning->setObjectName(QStringLiteral("emptyWarning"));
    auto *warningLayout = new QVBoxLayout(m_emptyWarning);
    warningLayout->setContentsMargins(12, 10, 12, 10);
    warningLayout->setSpacing(4);
    auto *warningTitle = new QLabel(tr("当前过滤条件下没有可显示的文件"), m_emptyWarning);
    warningTitle->setStyleSheet(QStringLiteral("color:#c0392b;font-size:12px;font-weight:600;"));
    auto *warningText = new QLabel(tr("您仍可创建分区，或放宽文件类型 / 文件名等过滤规则。"), m_emptyWarning);
    warningText->setWordWrap(true);
    warningText->setStyleSheet(QLatin1String(kGreyHintStyle));
    warningLayout->addWidget(warningTitle);
    warningLayout->addWidget(warningText);
    m_emptyWarning->hide();
    layout->addWidget(m_emptyWarning);
    return holder;
}

QWidget *QDialogNewCard::buildFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    QVBoxLayout *layout = bareColumn(footer, 12);
    layout->addWidget(createColorLabel(footer, 1, QStringLiteral("#E8EBF2")));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancelButton = new QPushButtonKx(tr("取消"), QPushButtonKx::StyleOutline, footer);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setFixedHeight(38);
    m_createButton = new QPushButtonKx(tr("创建分区"), QPushButtonKx::StylePrimary, footer);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setFixedHeight(38);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialogNewCard::slotCancel);
    connect(m_createButton, &QPushButton::clicked, this, &QDialogNewCard::slotCreate);
    // The stretch factors share the width 85 to 115: of 400 pixels about 170 go to cancelling and
    // 230 to creating.
    buttons->addWidget(m_cancelButton, 85);
    buttons->addWidget(m_createButton, 115);
    layout->addLayout(buttons);
    return footer;
}

// --- mode, folder and loading ---------------------------------------------------------------------

void QDialogNewCard::setMode(int mode, const QString &cardFile)
{
    // Any value other than ModeEdit is taken as ModeCreate.
    m_mode = mode == ModeEdit ? ModeEdit : ModeCreate;
    m_cardFile = cardFile;
    const QString caption = m_mode == ModeEdit ? tr("编辑分区") : tr("新建分区");
    // The frame's title label is not kept as a member, so it is found by its text. Both captions
    // are looked for, which lets the mode change in either direction; the comparison goes through
    // tr() because the labels hold translated text.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->text() == tr("新建分区") || label->text() == tr("编辑分区"))
            label->setText(caption);
    }
    setWindowTitle(caption);
    m_createButton->setText(m_mode == ModeEdit ? tr("保存") : tr("创建分区"));
    // Editing fills the fields from the partition's file as it is on disk. Without a file name the
    // fields keep their defaults.
    if (m_mode == ModeEdit && !cardFile.isEmpty()) {
        const QDeskSettingManger settings(cardFile);
        loadPartition(settings.customs(), settings.title());
    }
}

// Puts a stored partition into the fields. Several setters fire the change slots on the way, but
// each only restarts the preview timer, so a single scan follows once all fields are set.
void QDialogNewCard::loadPartition(const QCustomsData &customs, const QString &title)
{
    // Set before setOrganizeDir(), which would otherwise replace the stored title with the
    // folder's name.
    m_nameEdited = true;
    m_nameEdit->setText(title);
    setOrganizeDir(customs.organizeDir);
    // An unknown type id finds no chip, and the one checked before stays checked.
    if (QPushButton *chip = m_typeChips.value(customs.typeId))
        chip->setChecked(true);
    m_extEdit->setText(newcard::extensionFieldText(customs.exts));
    m_keywordEdit->setText(customs.keywords.join(QLatin1Char(',')));
    m_hideTempCheck->setChecked(customs.hideTemp);
    m_recentOnlyCheck->setChecked(customs.recentOnly);
    m_periodCombo->setEnabled(customs.recentOnly);
    // A stored 30 finds its entry and nothing is kept. A stored 14 gives -1: the list stays on the
    // entry it had, while m_keptRecentDays holds 14 and is what selectedRecentDays() returns.
    const int entry = m_periodCombo->findData(customs.recentDays);
    if (entry >= 0)
        m_periodCombo->setCurrentIndex(entry);
    // Set after the list moved: a period the list does not offer stays as
    // it is stored until the user picks one.
    m_keptRecentDays = entry >= 0 ? 0 : customs.recentDays;
    // setChecked() on a chip does not emit buttonClicked, so the panel has to be brought into line
    // here.
    m_customPanel->setVisible(checkedType() == CustomTypeOwnList);
    updateTypeSummary();
    m_emptyWarning->hide();
    restartPreview();
}

// Used by the folder picker, by loadPartition() and by callers that hand over a folder. It also
// clears a red hint left by slotCreate(). An empty folder returns the dialog to the unselected
// state. Whether the folder exists is not tested here but in slotPreviewTimeout() and
// slotCreate().
void QDialogNewCard::setOrganizeDir(const QString &dir)
{
    m_organizeDir = QDir::toNativeSeparators(dir);
    m_dirHintLabel->setStyleSheet(QLatin1String(kGreyHintStyle));
    if (!m_organizeDir.isEmpty()) {
        m_dirHintLabel->setText(tr("分区内修改将同步到此文件夹"));
        // The name follows the folder until the user types one. cleanPath() drops a trailing
        // slash, after which fileName() would be empty: /data/Docs/ gives Docs. For the root
        // folder the name stays empty and slotCreate() asks for one.
        if (!m_nameEdited)
            m_nameEdit->setText(QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(m_organizeDir))).fileName());
    } else {
        m_dirHintLabel->setText(tr("选择后，分区内修改将同步到此文件夹"));
    }
    refreshDirLabel();
    m_emptyWarning->hide();
    restartPreview();
}

void QDialogNewCard::refreshDirLabel()
{
    if (m_organizeDir.isEmpty()) {
        m_dirLabel->setToolTip(QString());
        m_dirLabel->setText(tr("尚未选择"));
        return;
    }
    // The tooltip always carries the full path. The label may show a shortened one, so the folder
    // must be read from m_organizeDir and not from its text.
    m_dirLabel->setToolTip(m_organizeDir);
    const int width = m_dirLabel->width();
    // Before the first layout the label may have next to no width, and eliding would leave nothing
    // readable. The full path is set instead, and showEvent() or the next resize shortens it.
    m_dirLabel->setText(width <= 8 ? m_organizeDir
                                   : m_dirLabel->fontMetrics().elidedText(m_organizeDir, Qt::ElideMiddle, width));
}

// --- the rules -----------------------------------------------------------------------------------

int QDialogNewCard::checkedType() const
{
    // checkedId() is -1 when no chip is checked; that counts as no type filter.
    const int id = m_typeGroup->checkedId();
    return id < 0 ? int(CustomTypeAll) : id;
}

QStringList QDialogNewCard::ownExtensions() const
{
    return newcard::parseExtensionList(m_extEdit->text());
}

// A kept stored period goes before the list's entry. The 30 applies only if the list has no
// current entry.
int QDialogNewCard::selectedRecentDays() const
{
    if (m_keptRecentDays > 0)
        return m_keptRecentDays;
    const QVariant data = m_periodCombo->currentData();
    return data.isValid() ? data.toInt() : 30;
}

QCustomsData QDialogNewCard::customs() const
{
    // The same rules as the preview counts with; only the folder is stored
    // normalised.
    const CustomsFilter f = previewFilter();
    QCustomsData c;
    c.organizeDir = normalizeDirPath(f.organizeDir);
    c.typeId = checkedType();
    // For a preset type this is the list the preset stands for, stored next to typeId. When such a
    // partition is edited, loadPartition() therefore puts these extensions into the field of the
    // own list, where they appear once that chip is chosen.
    c.exts = f.exts;
    c.keywords = f.keywords;
    c.hideTemp = f.hideTemp;
    c.recentOnly = f.recentOnly;
    c.recentDays = f.recentDays;
    return c;
}

// Turns the fields into the filter that both the scan and customs() use, so the count shown and
// the rules saved cannot drift apart. A new rule has to be added here and then copied in
// customs().
CustomsFilter QDialogNewCard::previewFilter() const
{
    CustomsFilter f;
    f.organizeDir = m_organizeDir;
    const int type = checkedType();
    if (type == CustomTypeOwnList) {
        f.exts = ownExtensions();
        // An own list without entries leaves the type filter off and so works like the chip for
        // all files, as the summary line tells the user. A preset type always switches it on.
        f.extFilterActive = !f.exts.isEmpty();
    } else if (type != CustomTypeAll) {
        f.exts = newcard::extensionsForType(type);
        f.extFilterActive = true;
    }
    f.keywords = newcard::parseKeywordList(m_keywordEdit->text());
    f.hideTemp = m_hideTempCheck->isChecked();
    f.recentOnly = m_recentOnlyCheck->isChecked();
    f.recentDays = selectedRecentDays();
    return f;
}

QString QDialogNewCard::partitionName() const
{
    return m_nameEdit->text().trimmed();
}

// Has to be called after each change of the chip or the extension field, as the line is not bound
// to them. slotFilterChanged() and loadPartition() do so.
void QDialogNewCard::updateTypeSummary()
{
    const int type = checkedType();
    QString text;
    bool red = false;
    if (type == CustomTypeAll) {
        text = tr("全部 · 不按扩展名过滤");
    } else if (type == CustomTypeOwnList) {
        const QStringList own = ownExtensions();
        // Red draws attention to the empty own list, but slotCreate() does not refuse it.
        red = own.isEmpty();
        text = red ? tr("自定义 · 请填写扩展名列表，留空等同「全部」")
                   : tr("自定义 · 将显示：%1").arg(own.join(QLatin1Char(' ')));
    } else {
        // Both values go into one arg() call, so a percent sign with a digit in the first cannot
        // be taken for the second placeholder.
        text = tr("%1 · 将显示：%2")
                   .arg(m_typeChips.value(type)->text(), newcard::extensionsForType(type).join(QLatin1Char(' ')));
    }
    m_typeSummaryLabel->setText(text);
    m_typeSummaryLabel->setStyleSheet(QLatin1String(red ? kRedHintStyle : kGreyHintStyle));
}

// --- slots ------------------------------------------------------------------------------------

void QDialogNewCard::slotBrowseDir()
{
    // The picker opens at the current folder, or at the desktop folder if none is chosen yet.
    const QString start =
        !m_organizeDir.isEmpty() ? m_organizeDir : platform::userFolder(platform::UserFolder::Desktop);
    const QString picked = filedialogs::getExistingDirectory(this, tr("选择整理目录"), start);
    // An empty answer means nothing was picked, and the present folder stays.
    if (!picked.isEmpty())
        setOrganizeDir(picked);
}

void QDialogNewCard::slotTypeChipClicked(int id)
{
    // The group has already moved its checked state when this runs, so checkedType() is asked
    // instead.
    Q_UNUSED(id);
    m_customPanel->setVisible(checkedType() == CustomTypeOwnList);
    slotFilterChanged();
}

// The common end of each rule change. The warning goes at once because it belonged to the earlier
// rules, while the old count stays visible until the timer fires and the scan begins.
void QDialogNewCard::slotFilterChanged()
{
    updateTypeSummary();
    m_emptyWarning->hide();
    restartPreview();
}

void QDialogNewCard::slotCancel()
{
    result = 0;
    close();
}

// The only place that confirms the dialog. The folder is checked first, then the name; the first
// failure is marked at its field and the dialog stays open. The filters are not checked, and a
// preview without files does not prevent creation.
void QDialogNewCard::slotCreate()
{
    // The folder is tested again at the click, since it may have been removed or renamed after it
    // was picked.
    if (m_organizeDir.isEmpty() || !QFileInfo(m_organizeDir).isDir()) {
        m_dirHintLabel->setText(tr("请先选择有效的整理目录"));
        m_dirHintLabel->setStyleSheet(QLatin1String(kRedHintStyle));
        // Deferred to the event loop so that the layout can take in the new hint text before the
        // scroll position is worked out.
        QTimer::singleShot(0, this, [this] { m_scrollArea->ensureWidgetVisible(m_dirHintLabel, 8, 64); });
        return;
    }
    if (partitionName().isEmpty()) {
        m_nameEdit->setWarning(true, tr("请输入分区名称"));
        QTimer::singleShot(0, this, [this] { m_scrollArea->ensureWidgetVisible(m_nameEdit, 8, 32); });
        return;
    }
    QLogWorker::logEvent(kEventCreate, QStringLiteral("点击了创建/编辑自定义分区弹窗"));
    // Flag and result both have to be set before close(): closeEvent() turns a ResultOk without
    // the flag into ResultTitleClose.
    m_accepted = true;
    result = ResultOk;
    close();
}

// --- the preview -----------------------------------------------------------------------------------

void QDialogNewCard::restartPreview()
{
    // Starting a running timer begins its interval again. Typing .pdf quickly into the extension
    // field thus leads to one scan after the last letter, not to four.
    m_previewTimer.start();
}

void QDialogNewCard::setPreviewText(const QString &text)
{
    m_previewSpinner->stop();
    m_previewSpinner->hide();
    // slotScanFinished() leaves the label in rich text, so the format is set back for plain
    // messages.
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setText(text);
}

void QDialogNewCard::slotPreviewTimeout()
{
    // Each way through this slot first cancels the scan of the earlier folder or rules, so that
    // its count does not replace the message set here.
    if (m_organizeDir.isEmpty()) {
        stopPreviewScan();
        setPreviewText(tr("选择整理目录后可预览将显示的文件数量"));
        m_emptyWarning->hide();
        return;
    }
    const bool exists = QFileInfo(m_organizeDir).isDir();
    stopPreviewScan();
    if (!exists) {
        setPreviewText(tr("整理目录不可用，请重新选择"));
        m_emptyWarning->hide();
        return;
    }
    m_previewSpinner->show();
    m_previewSpinner->start();
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setText(tr("正在扫描目录…"));
    m_emptyWarning->hide();

    // The number travels with the request and comes back with the result. If scan 3 is replaced by
    // scan 4, a result still queued from 3 is dropped in slotScanFinished(); disconnecting alone
    // does not take back a call that is already queued.
    ++m_previewGeneration;
    auto *task = new QTaskScanPartitionPreview;
    // The filter is read from the widgets here, before the thread starts, because widgets may only
    // be used from the main thread.
    task->setRequest(m_previewGeneration, previewFilter());
    m_previewTask = task;
    connect(task, &QTaskScanPartitionPreview::sigScanFinished, this, &QDialogNewCard::slotScanFinished);
    // The task has no parent and deletes itself once its thread has ended, even if the dialog is
    // gone by then.
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    connect(task, &QThread::finished, this, [this, task] {
        // Only the pointer to this very task is cleared; a newer scan may already be stored there.
        if (m_previewTask == task)
            m_previewTask = nullptr;
    });
    task->start(QThread::InheritPriority);
}

void QDialogNewCard::stopPreviewScan()
{
    QTaskScanPartitionPreview *task = m_previewTask;
    if (!task)
        return;
    // Cleared by hand, because the disconnect below also removes the handler that would have done
    // it when the thread ends.
    m_previewTask = nullptr;
    disconnect(task, nullptr, this, nullptr);
    task->cancel();
    // The connection to its own deleteLater stays: it goes when its thread ends.
}

void QDialogNewCard::slotScanFinished(qulonglong reqId, int fileCount, int folderCount, bool truncated)
{
    Q_UNUSED(truncated);
    // A result of an earlier request must not touch the spinner or the count of the current one.
    if (reqId != m_previewGeneration)
        return;
    m_previewSpinner->stop();
    m_previewSpinner->hide();
    // The counts are set in bold through tags, which need rich text; both inserted values are
    // numbers, so nothing has to be escaped.
    m_previewLabel->setTextFormat(Qt::RichText);
    m_previewLabel->setText(
        tr("分区中将显示约 <b>%1</b> 个文件（含 <b>%2</b> 个文件夹）").arg(fileCount).arg(folderCount));
    // The warning depends on fileCount alone; folderCount only appears in the text.
    m_emptyWarning->setVisible(fileCount == 0);
}

// --- the window's life -------------------------------------------------------------------------------

QDialogNewCard *QDialogNewCard::findOpenDialog()
{
    // The list of top-level windows also holds hidden ones, so a dialog that exists but is not
    // shown is found too. bringToFront() therefore begins with show().
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialogNewCard *>(w))
            return dialog;
    }
    return nullptr;
}

void QDialogNewCard::bringToFront()
{
    show();
    raise();
    activateWindow();
    // This acts on the native window, which is why show() comes first and a missing id is skipped.
    // It only ever switches the state on; showEvent() is where it is also switched off.
    if (m_keepOnTop && effectiveWinId() != 0)
        platform::setWindowKeepAbove(effectiveWinId(), true);
}

void QDialogNewCard::showEvent(QShowEvent *event)
{
    QDialogEx::showEvent(event);
    // Called with false as well, so the window's state matches m_keepOnTop each time it is shown.
    if (effectiveWinId() != 0)
        platform::setWindowKeepAbove(effectiveWinId(), m_keepOnTop);
    if (m_keepOnTop) {
        raise();
        activateWindow();
    }
    // By now the label may have its real width, so a path set before the window was shown can be
    // shortened.
    refreshDirLabel();
}

void QDialogNewCard::closeEvent(QCloseEvent *event)
{
    // Only the create step confirms; every other close leaves a result that
    // is not 1.
    if (!m_accepted && result == ResultOk)
        result = ResultTitleClose;
    QDialogEx::closeEvent(event);
}

bool QDialogNewCard::eventFilter(QObject *watched, QEvent *event)
{
    // Setting the text from a resize does not start a loop, because the label's ignored width
    // policy keeps new text from asking for another width. The event still goes on to the base
    // class.
    if (watched == m_dirLabel && event->type() == QEvent::Resize)
        refreshDirLabel();
    return QDialogEx::eventFilter(watched, event);
}
