/*
 * Builds the desktop page with a general tab and a partition tab, and writes changes straight to
 * QSettingManager. The link between a control and its setting is the object name: switch rows
 * report to slotOptionClicked, which looks at the sender's name, while spin rows write through
 * their own lambda. Rows are collected in m_dependentRows while the tabs are built, and
 * applyDependentState then enables or disables them according to the organiser switch. A change of
 * the to-do setting comes back through slotDesktopTodoStateChanged.
 */
#include "QViewDesktop.h"

#include "core/QSettingManager.h"
#include "mainwindow/SettingRows.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSpinBoxKx.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace settingrows;

namespace {

// These two names are needed both where the rows are built and where their state is handled, so
// they are constants; the other names are repeated as literals and must match in both places.
const char kDesktop[] = "obj_desktop";
const char kFastDirDeep[] = "obj_fastdir_deep";

// Writes a boolean key through its setter when the value differs; the
// setter emits the key's signal after a change.
template<typename Getter, typename Setter>
void writeIfChanged(bool value, Getter get, Setter set)
{
    // The getter and setter are member pointers and must belong to the same key, or the comparison
    // would be made against a different setting.
    QSettingManager *s = QSettingManager::instance();
    if ((s->*get)() != value)
        (s->*set)(value);
}

} // namespace

QViewDesktop::QViewDesktop(QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
{
    auto *title = new QLabel(tr("桌面整理"), this);
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:20px;font-weight:bold;"));
    auto *subtitle = new QLabel(tr("桌面管理 · 智能分类、待办管理与分区设置"), this);
    subtitle->setFixedHeight(20);
    subtitle->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:13px;"));

    m_tabs = new QTabWidgetKx(this);
    // Both tabs are built at once, which fills m_dependentRows and creates m_statusLabel before
    // anything uses them.
    m_tabs->addTab(buildGeneralTab(), tr("常规"));
    m_tabs->addTab(buildPartitionTab(), tr("桌面分区"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->addWidget(title);
    layout->addSpacing(4);
    layout->addWidget(subtitle);
    layout->addSpacing(20);
    layout->addWidget(m_tabs, 1);

    // Has to follow the building of the tabs, since it walks the rows they registered.
    applyDependentState();
    connect(QSettingManager::instance(), &QSettingManager::sigDesktopTodoEnabled, this,
            &QViewDesktop::slotDesktopTodoStateChanged);
}

// The organiser state comes first: when it is off, the value of autoCollect makes no difference to
// the text.
QString QViewDesktop::statusTextFor(bool organiserOn, bool autoCollect)
{
    if (!organiserOn)
        return tr("当前：桌面整理未开启");
    return autoCollect ? tr("当前：自动整理运行中") : tr("当前：已开启，新文件归入「桌面 · 未分类」");
}

QString QViewDesktop::statusText() const
{
    return m_statusLabel->text();
}

// Creates a switch row and registers it as dependent on the organiser. The name has to be one that
// slotOptionClicked knows, or toggling the row changes no setting.
QWidget *QViewDesktop::addSwitchRow(QWidget *parent, int width, int height, const QString &title,
                                    const QString &description, bool checked, const QString &name)
{
    SwitchRowOptions o;
    o.width = width;
    o.height = height;
    o.title = title;
    o.description = description;
    o.checked = checked;
    o.objectName = name;
    // The slot is passed as a string and looked up at run time, so renaming it or changing its
    // parameter still compiles but breaks the connection.
    QCardWidgetKx *row = createSwitchRow(parent, o, this, SLOT(slotOptionClicked(bool)));
    m_dependentRows.append(row);
    return row;
}

QWidget *QViewDesktop::buildGeneralTab()
{
    QSettingManager *s = QSettingManager::instance();
    auto *tab = new QWidget;

    QVBoxLayout *rows = nullptr;
    QWidget *left = createPanel(tab, 394, 434, &rows);
    // One entry per switch, with its name, texts, row height and current setting. The texts are
    // only marked here and are translated in the loop below.
    const struct
    {
        const char *name;
        const char *title;
        const char *description;
        int height;
        bool checked;
    } general[] = {
        {kDesktop, QT_TR_NOOP("开启「桌面整理」"), QT_TR_NOOP("桌面文件智能归类，随时记录待办事项"), 68,
         s->isDesktopManagerEnabled()},
        {"obj_newfiles", QT_TR_NOOP("启用「文件自动整理」"),
         QT_TR_NOOP("开启后桌面文件实时自动归入分区；关闭后，新文件将归类至「桌面 · 未分类」分区"), 94,
         s->autoCollect()},
        {"obj_todo", QT_TR_NOOP("启用「我的待办」"), QT_TR_NOOP("高效管理待办事项，可查看待办日历"), 68,
         s->todoEnabled()},
        {"obj_hideemptytype", QT_TR_NOOP("隐藏空的类型分区"),
         QT_TR_NOOP("开启后分区无内容时不显示；关闭后应用 / 文件 / 文件夹 / 文档等分区在无内容时仍显示并提示"), 94,
         s->hideEmptyTypePartitions()},
        {"obj_dblclick_hide_partitions", QT_TR_NOOP("双击桌面隐藏分区"),
         QT_TR_NOOP("双击壁纸空白处，将分区收至边缘，再次双击恢复「类似 Mac 清爽桌面」"), 94,
         s->doubleClickHidePartitions()},
    };
    bool first = true;
    for (const auto &r : general) {
        // Separators go between rows, so none stands above the first: five rows get four lines.
        if (!first)
            addSeparator(rows, left);
        first = false;
        rows->addWidget(addSwitchRow(left, 394, r.height, tr(r.title), tr(r.description), r.checked,
                                     QString::fromLatin1(r.name)));
    }

    auto *right = new QRoundWidget(QColor(QStringLiteral("#E8EAEF")), 12, 12, 12, 12, tab);
    right->setFixedSize(395, 196);
    auto *explain = new QVBoxLayout(right);
    explain->setSpacing(0);
    explain->setContentsMargins(20, 18, 20, 18);
    auto *head = new QLabel(tr("自动整理说明"), right);
    head->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600;"));
    explain->addWidget(head);
    explain->addSpacing(12);
    const QString accent = QStringLiteral("#4A6CF7");
    explain->addLayout(createBullet(right, tr("开启后桌面文件「实时自动」归入对应分区"), accent));
    explain->addSpacing(8);
    explain->addLayout(createBullet(right, tr("无需手动触发整理，新文件自动追加到对应分区"), accent));
    explain->addSpacing(8);
    explain->addLayout(createBullet(right, tr("「文件自动整理」关闭时，新文件进入「桌面 · 未分类」分区"), accent));
    explain->addStretch();
    auto *pill = new QRoundWidget(QColor(QStringLiteral("#EEF2FF")), 8, 8, 8, 8, right);
    pill->setFixedHeight(38);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setSpacing(0);
    pillRow->setContentsMargins(0, 0, 0, 0);
    // Starts from the stored settings; afterwards slotOptionClicked renews the text when the
    // organiser or automatic sorting is switched.
    m_statusLabel = new QLabel(statusTextFor(s->isDesktopManagerEnabled(), s->autoCollect()), pill);
    m_statusLabel->setStyleSheet(QStringLiteral("color:#4A6CF7;font-size:12px;font-weight:500;"));
    pillRow->addSpacing(12);
    pillRow->addWidget(m_statusLabel);
    pillRow->addStretch();
    explain->addWidget(pill, 1);

    auto *layout = new QHBoxLayout(tab);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(left, 0, Qt::AlignTop);
    layout->addSpacing(20);
    layout->addWidget(right, 0, Qt::AlignTop);
    layout->addStretch();
    return tab;
}

// Builds a row with a number box and registers it as dependent. The row is created without a
// parent, so the caller has to attach it. Row and box carry the same object name.
QWidget *QViewDesktop::createSpinRow(const QString &title, const QString &description, int minimum, int maximum,
                                     int value, const QString &name)
{
    auto *row = new QWidget;
    row->setFixedSize(804, 68);
    row->setObjectName(name);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setStyleSheet(QLatin1String(kTitleStyleDisabled));
    auto *descriptionLabel = new QLabel(description, row);
    descriptionLabel->setStyleSheet(QLatin1String(kDescriptionStyleDisabled));
    auto *box = new QSpinBoxKx(row);
    box->setMinimum(minimum);
    box->setMaximum(maximum);
    box->setValue(value);
    box->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->addLayout(createTextColumn(titleLabel, descriptionLabel), 1);
    layout->addStretch();
    layout->addWidget(box, 0, Qt::AlignVCenter);
    m_dependentRows.append(row);

    // The name decides which setting the box writes: "obj_cardradius" means the card radius, and
    // any other name means the folder depth. A third spin row would need its own case here.
    const bool radius = name == QLatin1String("obj_cardradius");
    // Connected after setValue, so filling in the stored value does not trigger a write. The
    // lambda captures only the flag, because the name is a reference that may be gone when a value
    // changes.
    connect(box, &QSpinBoxKx::valueChanged, this, [radius](int v) {
        QSettingManager *s = QSettingManager::instance();
        if (radius) {
            // An unchanged value is not written again.
            if (v != s->cardRadius())
                s->setCardRadius(v);
        } else if (v != s->fastOpenDeep()) {
            s->setFastOpenDeep(v);
        }
    });
    return row;
}

QWidget *QViewDesktop::buildPartitionTab()
{
    QSettingManager *s = QSettingManager::instance();
    auto *tab = new QWidget;
    auto *content = new QWidget;
    QVBoxLayout *rows = nullptr;
    QWidget *panel = createPanel(content, 804, 561, &rows);

    // Shortens the calls below, which share panel, width and height. It captures local variables
    // by reference and so must not outlive this function.
    auto row = [&](const char *name, const char *title, const char *description, bool checked) {
        rows->addWidget(
            addSwitchRow(panel, 804, 68, tr(title), tr(description), checked, QString::fromLatin1(name)));
    };
    row("obj_blur", QT_TR_NOOP("启用毛玻璃背景特效"), QT_TR_NOOP("有种朦胧的美感"), s->blurBackground());
    addSeparator(rows, panel);
    // The switch says "hide" while the setting says "visible", so the value is negated here and
    // again in slotOptionClicked: a visible shadow shows as switched off.
    row("obj_hidecardshadow", QT_TR_NOOP("隐藏分区阴影"),
        QT_TR_NOOP("在特定的壁纸上可以让分区更好的与壁纸融为一体"), !s->cardShadowVisible());
    addSeparator(rows, panel);
    QWidget *radius = createSpinRow(tr("桌面分区圆角大小"), tr("根据个人喜好调整分区的圆角大小「允许0~20之间」"),
                                    0, 20, s->cardRadius(), QStringLiteral("obj_cardradius"));
    // Gives the parentless row its owner before it enters the panel's layout.
    radius->setParent(panel);
    rows->addWidget(radius);
    addSeparator(rows, panel);
    row("obj_fastdir", QT_TR_NOOP("启用文件夹快速访问"), QT_TR_NOOP("无需打开文件夹即可访问内部文件"),
        s->fastOpenDir());
    // The depth runs from 1 to 8. This row depends on the quick-access switch above as well as on
    // the organiser.
    QWidget *deep = createSpinRow(tr("文件夹快速访问深度"), tr("快速访问所能展开的最大目录层级「最多8层」"), 1, 8,
                                  s->fastOpenDeep(), QString::fromLatin1(kFastDirDeep));
    deep->setParent(panel);
    rows->addWidget(deep);
    addSeparator(rows, panel);
    row("obj_fold", QT_TR_NOOP("靠近桌面边缘自动收起"), QT_TR_NOOP("桌面分区靠近屏幕边缘时会自动收缩"),
        s->cardAutoFold());
    addSeparator(rows, panel);
    // Negated like the shadow row: the switch is on when extensions are not shown.
    row("obj_deskext", QT_TR_NOOP("隐藏桌面文件后缀名"),
        QT_TR_NOOP("不显示桌面分区文件的后缀名，如「.txt .pdf .zip .doc」等"), !s->showFileExt());
    addSeparator(rows, panel);
    row("obj_link", QT_TR_NOOP("隐藏快捷方式箭头"), QT_TR_NOOP("隐藏桌面左下角的快捷方式箭头"), s->hideLinkIcon());
    rows->addStretch();

    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel);
    column->addSpacing(8);
    auto *hint = new QLabel(tr("在桌面按「Shift+鼠标滚轮」可切换分区图标大小（十档，默认「中」）。"), content);
    hint->setStyleSheet(QStringLiteral("QLabel{color:#8B90A0;font-size:11px;}"));
    column->addWidget(hint);
    column->addStretch();

    // Puts the panel and the hint below it into a scroll area on the tab.
    createScrollArea(this, tab, content);
    return tab;
}

// Brings the registered rows in line with the stored settings. It reads them from the manager, so
// a changed value has to be written before this is called.
void QViewDesktop::applyDependentState()
{
    QSettingManager *s = QSettingManager::instance();
    const bool on = s->isDesktopManagerEnabled();
    for (QWidget *row : qAsConst(m_dependentRows)) {
        // The organiser's own row is left out; disabled along with the rest, it could not be
        // switched on again.
        if (row->objectName() == QLatin1String(kDesktop))
            continue;
        // The depth row needs both switches: with the organiser on but quick access off it stays
        // disabled.
        if (row->objectName() == QLatin1String(kFastDirDeep))
            row->setEnabled(on && s->fastOpenDir());
        else
            row->setEnabled(on);
    }
}

// Handles the switches of both tabs and finds the setting by the sender's object name. Called
// directly, without a sender, the name is empty, no branch matches and nothing is written.
void QViewDesktop::slotOptionClicked(bool bChecked)
{
    QSettingManager *s = QSettingManager::instance();
    const QString name = sender() ? sender()->objectName() : QString();
    if (name == QLatin1String(kDesktop)) {
        // The order matters: applyDependentState reads this setting back, so storing it later
        // would enable or disable the rows by the old value.
        s->setDesktopManagerEnabled(bChecked);
        m_statusLabel->setText(statusTextFor(bChecked, s->autoCollect()));
        applyDependentState();
    } else if (name == QLatin1String("obj_newfiles")) {
        writeIfChanged(bChecked, &QSettingManager::autoCollect, &QSettingManager::setAutoCollect);
        // The organiser is passed as on because this row is disabled while it is off, so a user
        // can reach the switch only when it is on.
        m_statusLabel->setText(statusTextFor(true, bChecked));
    } else if (name == QLatin1String("obj_todo")) {
        s->setTodoEnabled(bChecked);
    } else if (name == QLatin1String("obj_hideemptytype")) {
        writeIfChanged(bChecked, &QSettingManager::hideEmptyTypePartitions,
                       &QSettingManager::setHideEmptyTypePartitions);
    } else if (name == QLatin1String("obj_dblclick_hide_partitions")) {
        writeIfChanged(bChecked, &QSettingManager::doubleClickHidePartitions,
                       &QSettingManager::setDoubleClickHidePartitions);
    } else if (name == QLatin1String("obj_blur")) {
        writeIfChanged(bChecked, &QSettingManager::blurBackground, &QSettingManager::setBlurBackground);
    } else if (name == QLatin1String("obj_fastdir")) {
        writeIfChanged(bChecked, &QSettingManager::fastOpenDir, &QSettingManager::setFastOpenDir);
        // The row and its number box share this name. The search looks at a widget before its
        // descendants, so it finds the row, and disabling that also disables the box. Checking
        // bChecked alone is enough, as the quick-access row is itself disabled while the organiser
        // is off.
        if (QWidget *deep = findChild<QWidget *>(QString::fromLatin1(kFastDirDeep)))
            deep->setEnabled(bChecked);
    } else if (name == QLatin1String("obj_fold")) {
        writeIfChanged(bChecked, &QSettingManager::cardAutoFold, &QSettingManager::setCardAutoFold);
    } else if (name == QLatin1String("obj_deskext")) {
        // Negated, because the switch hides what the setting shows: switching it on stores false.
        writeIfChanged(!bChecked, &QSettingManager::showFileExt, &QSettingManager::setShowFileExt);
    } else if (name == QLatin1String("obj_link")) {
        writeIfChanged(bChecked, &QSettingManager::hideLinkIcon, &QSettingManager::setHideLinkIcon);
    } else if (name == QLatin1String("obj_hidecardshadow")) {
        // Negated for the same reason as the file extensions.
        writeIfChanged(!bChecked, &QSettingManager::cardShadowVisible, &QSettingManager::setCardShadowVisible);
    }
}

// Brings the to-do switch in line when the setting changes, wherever the change was made. The
// search is limited to switches by type, so another kind of widget with the same name is not
// touched.
void QViewDesktop::slotDesktopTodoStateChanged(bool bEnable)
{
    for (QSettingSwitchKx *onOff : findChildren<QSettingSwitchKx *>(QStringLiteral("obj_todo"))) {
        // Setting the switch only when it differs keeps a change that began at this switch from
        // being applied to it a second time.
        if (onOff->isChecked() != bEnable)
            onOff->setChecked(bEnable);
    }
}
