/*
 * Builds the preferences page from switch, hot-key and slider rows and carries user changes to the
 * settings manager. Rows are known by object name instead of member pointers: the build methods
 * assign the names, the shared slots dispatch on the sender's name, and reset or refresh code
 * finds the controls again with findChild. Eye-filter changes are also sent out as one combined
 * number. The folder-menu switch differs from the rest: its state comes from a replaceable pair of
 * functions, and it is read back after a write.
 */
#include "QViewSetting.h"

#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "desktop/ShellExtensionRegistration.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/SettingRows.h"
#include "tools/quickaccess/QDialogQuickAccess.h"
#include "widgets/ColorLabel.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRadioButtonKx.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSliderKx.h"
#include "widgets/edits/QHotkeyEditKx.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace settingrows;

namespace {

// Used both when a row is built and when it is looked up later. The two places must agree, because
// a failed findChild silently leaves the row as it is.
const char kPeek[] = "obj_desktop_peek_hotkey";
const char kEyeColor[] = "obj_eye_color";
const char kEyeValue[] = "obj_eye_value";

// The registration of the folder-background menu goes the one way every
// caller takes: the newest library of the install folder registers itself.
QViewSetting::ShellMenu registryShellMenu()
{
    return {[] { return ::isShellExtensionRegistered(); }, [](bool on) { ::setShellExtensionRegistered(on); }};
}

// Holds the pair of functions in use. The function-local static is built on first use, and the
// returned reference lets setShellMenu replace it in place.
QViewSetting::ShellMenu &shellMenu()
{
    static QViewSetting::ShellMenu menu = registryShellMenu();
    return menu;
}

// Hot-key rows show the stored sequence parsed back from its portable text
// with the native parser, as the row is specified to.
QKeySequence fromStored(const QKeySequence &stored)
{
    return QKeySequence::fromString(stored.toString(QKeySequence::PortableText), QKeySequence::NativeText);
}

} // namespace

void QViewSetting::showEvent(QShowEvent *event)
{
    QRoundWidget::showEvent(event);
    // The registration may have changed outside the program (regsvr32 /u,
    // an uninstaller): the switch shows what the registry holds now.
    if (auto *onOff = findChild<QSettingSwitchKx *>(QStringLiteral("obj_shell_menu"))) {
        // Without the blocker this refresh could be taken for a user's change and write the
        // registration again.
        const QSignalBlocker block(onOff);
        onOff->setChecked(isShellExtensionRegistered());
    }
}

void QViewSetting::setShellMenu(const ShellMenu &menu)
{
    // Both functions must be set for the replacement to be taken. With either one missing the
    // whole pair falls back to the registry functions, so reading and writing stay on the same
    // target.
    shellMenu() = menu.isRegistered && menu.setRegistered ? menu : registryShellMenu();
}

bool QViewSetting::isShellExtensionRegistered()
{
    return shellMenu().isRegistered ? shellMenu().isRegistered() : false;
}

void QViewSetting::setShellExtensionRegistered(bool on)
{
    if (shellMenu().setRegistered)
        shellMenu().setRegistered(on);
}

void QViewSetting::openQuickAccess()
{
    QDialogQuickAccess::instance()->showPanel();
}

// Combines the three settings into one number around the midpoint 6600. Strength 300 gives 6300 in
// mode 0 and 6900 in any other mode. The slider's range of 0 to 3000 keeps an active filter
// between 3600 and 9600, well apart from the -1 that means off.
int QViewSetting::eyeFilterValue(bool on, int colorMode, int strength)
{
    if (!on)
        return -1;
    return colorMode != 0 ? 6600 + strength : 6600 - strength;
}

QViewSetting::QViewSetting(QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
{
    auto *title = new QLabel(tr("偏好设置"), this);
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:20px;font-weight:700;"));
    m_tabs = new QTabWidgetKx(this);
    // The work page opens the eye-protection tab by index 1, so the order of these two calls
    // matters outside this class.
    m_tabs->addTab(buildGeneralTab(), tr("常规"));
    m_tabs->addTab(buildEyeTab(), tr("护眼模式"));
    // Both need the tabs inside the page to find their rows.
    applyEyeRowsEnabled(QSettingManager::instance()->eyeGuard());
    applyPeekRowState(QSettingManager::instance()->isDesktopManagerEnabled());

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->addWidget(title);
    layout->addSpacing(20);
    layout->addWidget(m_tabs, 1);
}

// Makes a switch row whose changes arrive in slotOptionClicked. That slot dispatches on the name,
// so a new row needs a matching branch there or its switch has no effect.
QWidget *QViewSetting::createSwitch(QWidget *parent, const QString &title, const QString &description,
                                    bool checked, const char *name)
{
    SwitchRowOptions o;
    o.title = title;
    o.description = description;
    o.checked = checked;
    o.objectName = QString::fromLatin1(name);
    // The name has to sit on the switch itself: setSwitch searches for a switch with that name,
    // and the slot reads it from the sender.
    o.nameOnCard = false;
    o.disabledStyles = false;
    return createSwitchRow(parent, o, this, SLOT(slotOptionClicked(bool)));
}

QWidget *QViewSetting::createHotkeyRow(QWidget *parent, const QString &title, const QString &description,
                                       const QKeySequence &sequence, const char *name)
{
    auto *row = new QWidget(parent);
    row->setFixedSize(804, 68);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setStyleSheet(QLatin1String(kTitleStyle));
    auto *descriptionLabel = new QLabel(description, row);
    descriptionLabel->setObjectName(QStringLiteral("shortcutDescription"));
    descriptionLabel->setStyleSheet(QLatin1String(kDescriptionStyle));
    auto *edit = new QHotkeyEditKx(row);
    edit->setObjectName(QString::fromLatin1(name));
    // The key is filled in before the signal is connected, so building the row doesn't write the
    // setting back.
    edit->setKeySequence(fromStored(sequence));
    connect(edit, &QHotkeyEditKx::keySequenceChanged, this, &QViewSetting::slotHotkeyChanged);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->addLayout(createTextColumn(titleLabel, descriptionLabel), 1);
    layout->addStretch();
    layout->addWidget(edit);
    return row;
}

// Stacks the sections in one column. The variable rows is pointed at the new panel's column by
// each createPanel call, so a section's rows must be added before the next panel is made.
QWidget *QViewSetting::buildGeneralTab()
{
    QSettingManager *s = QSettingManager::instance();
    auto *tab = new QWidget;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    column->addLayout(createSectionHeader(content, tr("常规设置"), this, SLOT(slotResetGeneralClicked())));
    column->addSpacing(8);
    QVBoxLayout *rows = nullptr;
    QWidget *general = createPanel(content, 804, 356, &rows);
    rows->addWidget(
        createSwitch(general, tr("开机自启动"), tr("打开电脑时将自动启动程序"), s->isAutoRun(), "obj_autorun"));
    addSeparator(rows, general);
    rows->addWidget(createSwitch(general, tr("自动初始化快捷搜索索引"),
                                 tr("关闭后将在第一次使用快捷搜索时需等待建立索引"), s->autoInitSearchIndex(),
                                 "obj_autoinitIndex"));
    addSeparator(rows, general);
    rows->addWidget(createSwitch(general, tr("是否启用高分屏设置"),
                                 tr("4K屏幕以下的设备不建议开启，否则可能出现显示问题"), s->enableHighDpi(),
                                 "obj_highdpi"));
    addSeparator(rows, general);
    rows->addWidget(createSwitch(general, tr("在资源管理器右键中显示诺沃菜单"),
                                 tr("文件夹空白处右键可启用桌面、新建分区或打开搜索"),
                                 isShellExtensionRegistered(), "obj_shell_menu"));
    addSeparator(rows, general);
    rows->addWidget(
        createSwitch(general, tr("关闭程序时直接退出"), tr("否则将最小化到托盘"), s->quitWhenClose(), "obj_quit"));
    column->addWidget(general);

    column->addSpacing(16);
    column->addLayout(createSectionHeader(content, tr("快捷键"), this, SLOT(slotResetShutcutClicked())));
    column->addSpacing(8);
    const bool peek = isWindows10OrLater();
    // Panel heights are fixed and have to follow the rows. The 69 pixels between the two values
    // make room for the 68-pixel peek row and the separator above it. Where the row isn't built,
    // later lookups by its name find nothing and skip their work.
    QWidget *keys = createPanel(content, 804, peek ? 403 : 334, &rows);
    rows->addWidget(createHotkeyRow(keys, tr("打开「快捷搜索」"), tr("快速打开快捷搜索对话框，搜索本地文件"),
                                    s->quickOpenShortcut(), "obj_search_hotkey"));
    addSeparator(rows, keys);
    rows->addWidget(createHotkeyRow(keys, tr("打开「快捷访问」"),
                                    tr("唤起快捷访问面板，查看与管理已添加的应用或文件夹"),
                                    s->frequentPanelShortcut(), "obj_quick_hotkey"));
    rows->addWidget(createColorLabel(keys, 1, QStringLiteral("#99EEEEEE"), 768), 0, Qt::AlignHCenter);

    auto *quick = new QWidget(keys);
    quick->setFixedSize(804, 184);
    auto *quickColumn = new QVBoxLayout(quick);
    quickColumn->setSpacing(0);
    quickColumn->setContentsMargins(18, 16, 18, 16);
    auto *quickText = new QLabel(tr("类似Windows开始按钮，集中打开已添加的常用应用与常用文件夹。"), quick);
    quickText->setStyleSheet(QStringLiteral("color:#5C6178;font-size:13px;"));
    quickColumn->addWidget(quickText);
    quickColumn->addSpacing(16);
    const QString grey = QStringLiteral("#5C6178");
    quickColumn->addLayout(createBullet(quick, tr("默认无任何内容，需你在面板中手动添加应用与文件夹"), grey));
    quickColumn->addSpacing(8);
    quickColumn->addLayout(
        createBullet(quick, tr("可固定浏览器、Office 等常用程序，以及项目资料、下载等目录"), grey));
    quickColumn->addSpacing(8);
    quickColumn->addLayout(createBullet(quick, tr("独立于桌面整理，不依赖桌面分区是否开启"), grey));
    quickColumn->addStretch();
    auto *open = new QPushButtonKx(tr("打开快捷访问面板"), QPushButtonKx::StyleOutline, quick);
    open->setTextPixelSize(12);
    open->setFixedSize(122, 30);
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, [] { openQuickAccess(); });
    quickColumn->addWidget(open);
    rows->addWidget(quick);

    if (peek) {
        addSeparator(rows, keys);
        // Kept in a member because applyPeekRowState overwrites the label while the desktop
        // manager is off and needs the original text to put back.
        m_peekDescription = tr("按一次将所有桌面分区置顶，无需回到桌面就能操作桌面文件；再按一次即刻恢复。");
        rows->addWidget(
            createHotkeyRow(keys, tr("切换桌面分区置顶"), m_peekDescription, s->desktopPeekShortcut(), kPeek));
        connect(s, &QSettingManager::sigDesktopManagerStateChanged, this, &QViewSetting::applyPeekRowState);
    }
    column->addWidget(keys);

    column->addSpacing(16);
    column->addLayout(createSectionHeader(content, tr("数据保存")));
    column->addSpacing(8);
    QWidget *data = createPanel(content, 804, 80, &rows);
    auto *dataRow = new QWidget(data);
    auto *dataTitle = new QLabel(tr("临时数据"), dataRow);
    dataTitle->setStyleSheet(QLatin1String(kTitleStyle));
    auto *dataDescription = new QLabel(tr("程序运行时产生的临时文件存储路径"), dataRow);
    dataDescription->setStyleSheet(QLatin1String(kDescriptionStyle));
    auto *path = new QLineEditKx(dataRow);
    path->setObjectName(QStringLiteral("obj_datapath_edit"));
    path->setFixedSize(224, 32);
    path->setReadOnly(true);
    path->setText(QDir::toNativeSeparators(s->dataPath()));
    auto *browse = new QPushButtonKx(tr("浏览"), QPushButtonKx::StyleOutline, dataRow);
    browse->setTextPixelSize(12);
    browse->setFixedSize(50, 30);
    browse->setCursor(Qt::PointingHandCursor);
    connect(browse, &QPushButton::clicked, this, &QViewSetting::slotBtnBrowserClicked);
    auto *dataLayout = new QHBoxLayout(dataRow);
    dataLayout->setContentsMargins(18, 12, 18, 12);
    dataLayout->addLayout(createTextColumn(dataTitle, dataDescription), 1);
    dataLayout->addStretch();
    dataLayout->addWidget(path);
    dataLayout->addSpacing(8);
    dataLayout->addWidget(browse);
    rows->addWidget(dataRow);
    column->addWidget(data);
    column->addStretch();

    createScrollArea(this, tab, content);
    return tab;
}

QWidget *QViewSetting::buildEyeTab()
{
    QSettingManager *s = QSettingManager::instance();
    auto *tab = new QWidget;
    QVBoxLayout *rows = nullptr;
    QWidget *panel = createPanel(tab, 804, 218, &rows);
    rows->addWidget(createSwitch(panel, tr("开启「护眼模式」"), tr("调节色调与强度后，屏幕显示将实时变化"),
                                 s->eyeGuard(), "obj_eye"));

    // Adds a separator and a named row with its text column, then returns the row's layout so that
    // the caller can append a control. The layout's parentWidget is the row itself, which gives
    // the callers a parent for what they add.
    auto makeRow = [&](const char *name, const QString &title, const QString &description) {
        addSeparator(rows, panel);
        auto *row = new QWidget(panel);
        row->setObjectName(QString::fromLatin1(name));
        auto *titleLabel = new QLabel(title, row);
        titleLabel->setStyleSheet(QString::fromLatin1(kTitleStyleDisabled).remove(QLatin1Char('\t')));
        auto *descriptionLabel = new QLabel(description, row);
        descriptionLabel->setStyleSheet(QLatin1String(kDescriptionStyleDisabled));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(18, 12, 18, 12);
        layout->addLayout(createTextColumn(titleLabel, descriptionLabel), 1);
        layout->addStretch();
        rows->addWidget(row);
        return layout;
    };

    QHBoxLayout *tone = makeRow(kEyeColor, tr("色调"), tr("暖色调偏黄，冷色调偏蓝"));
    QWidget *toneRow = tone->parentWidget();
    auto *warm = new QRadioButtonKx(tr("暖色调"), toneRow);
    auto *cool = new QRadioButtonKx(tr("冷色调"), toneRow);
    auto *group = new QButtonGroup(toneRow);
    // The button ids double as the stored colour mode: 0 is warm and 1 is cool, in line with
    // eyeFilterValue, where 0 subtracts the strength.
    group->addButton(warm, 0);
    group->addButton(cool, 1);
    (s->eyeColorMode() == 0 ? warm : cool)->setChecked(true);
    tone->addWidget(warm);
    tone->addSpacing(12);
    tone->addWidget(cool);
    tone->addStretch();
    // The idClicked signal comes from clicks and not from the setChecked above. A click on the
    // mode already stored ends before anything is written or sent.
    connect(group, &QButtonGroup::idClicked, this, [](int id) {
        QSettingManager *st = QSettingManager::instance();
        if (id == st->eyeColorMode())
            return;
        st->setEyeColorMode(id);
        // Passing true without asking eyeGuard relies on the row being disabled while the mode is
        // off. Cool with strength 600 sends 7200.
        Q_EMIT st->sigDesktopEyeGuardValueChanged(eyeFilterValue(true, id, st->eyeColorValue()));
    });

    QHBoxLayout *strength = makeRow(kEyeValue, tr("强度"), tr("数值越大，屏幕色调变化越明显"));
    auto *slider = new QSliderKx(strength->parentWidget());
    slider->setObjectName(QStringLiteral("obj_eye_slider"));
    slider->setFixedWidth(338);
    slider->setMinimum(0);
    // The work page divides by this same 3000 to show the strength in percent, so the two numbers
    // must change together.
    slider->setMaximum(3000);
    slider->setValue(s->eyeColorValue());
    strength->addWidget(slider);
    // Connected after the initial setValue, and a value equal to the stored one is dropped, so
    // real changes alone are saved and sent. In mode 0 a move to 1200 sends 5400.
    connect(slider, &QSliderKx::valueChanged, this, [](int v) {
        QSettingManager *st = QSettingManager::instance();
        if (v == st->eyeColorValue())
            return;
        st->setEyeColorValue(v);
        Q_EMIT st->sigDesktopEyeGuardValueChanged(eyeFilterValue(true, st->eyeColorMode(), v));
    });

    auto *layout = new QHBoxLayout(tab);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(panel, 0, Qt::AlignTop);
    layout->addStretch();
    return tab;
}

void QViewSetting::applyEyeRowsEnabled(bool on)
{
    for (const char *name : {kEyeColor, kEyeValue}) {
        if (QWidget *row = findChild<QWidget *>(QString::fromLatin1(name)))
            row->setEnabled(on);
    }
}

void QViewSetting::applyPeekRowState(bool organiserOn)
{
    auto *edit = findChild<QHotkeyEditKx *>(QString::fromLatin1(kPeek));
    if (!edit)
        return;
    edit->setEnabled(organiserOn);
    // Each hot-key row has a label of this name, so the search starts at the edit's own row. A
    // search from the page could return the label of another row.
    if (auto *label = edit->parentWidget()->findChild<QLabel *>(QStringLiteral("shortcutDescription")))
        label->setText(organiserOn ? m_peekDescription : tr("启用桌面管理后可用"));
}

// Moves a switch from code, leaving it alone if it is missing or already shows the wanted state.
// Signals are not blocked here, so a caller has to allow for slotOptionClicked running as a
// result.
void QViewSetting::setSwitch(const char *name, bool on)
{
    auto *onOff = findChild<QSettingSwitchKx *>(QString::fromLatin1(name));
    if (onOff && onOff->isChecked() != on)
        onOff->setChecked(on);
}

// Serves the switches of both tabs: the sender's object name selects the setting, and an unknown
// name or a direct call without a sender changes nothing.
void QViewSetting::slotOptionClicked(bool bChecked)
{
    QSettingManager *s = QSettingManager::instance();
    const QString name = sender() ? sender()->objectName() : QString();
    if (name == QLatin1String("obj_autorun")) {
        s->setAutoRun(bChecked);
    } else if (name == QLatin1String("obj_autoinitIndex")) {
        if (s->autoInitSearchIndex() != bChecked)
            s->setAutoInitSearchIndex(bChecked);
    } else if (name == QLatin1String("obj_highdpi")) {
        // Stored before the question is asked, so declining the restart still keeps the choice for
        // the next start. The question comes up for switching off as well as on.
        s->setEnableHighDpi(bChecked);
        const int answer =
            MessageDialog::showMessage(mainWindowPointer, tr("高分屏设置需要重启程序才能生效，是否立即重启？"),
                                       tr("偏好设置"), MessageDialogFlags(0x24), tr("立即重启"), tr("稍后再说"));
        // A shutdown already under way is left alone. Otherwise the exit code is set before
        // quitting begins, so that it is in place when the program ends.
        if (answer == 6 && mainWindowPointer && !mainWindowPointer->isQuitting()) {
            mainWindowPointer->setExitCode(1000);
            mainWindowPointer->quitApplication(true);
        }
    } else if (name == QLatin1String("obj_quit")) {
        s->setQuitWhenClose(bChecked);
    } else if (name == QLatin1String("obj_shell_menu")) {
        // Marks the correction below as the program's own change. Putting the switch back can call
        // this slot again, and without the flag that would start another registration attempt.
        static bool correcting = false;
        if (correcting)
            return;
        setShellExtensionRegistered(bChecked);
        // The setter returns nothing, so success is judged by reading the state back. If on was
        // asked for and the menu is still unregistered, the switch returns to off.
        const bool registered = isShellExtensionRegistered();
        if (registered != bChecked) {
            correcting = true;
            setSwitch("obj_shell_menu", registered);
            correcting = false;
        }
    } else if (name == QLatin1String("obj_eye")) {
        // A change is announced once, while the two rows below are brought in line on every call.
        // Switching on in mode 1 with strength 900 sends 7500; switching off sends -1 whatever
        // mode and strength hold.
        if (s->eyeGuard() != bChecked) {
            s->setEyeGuard(bChecked);
            Q_EMIT s->sigDesktopEyeGuardValueChanged(
                eyeFilterValue(bChecked, s->eyeColorMode(), s->eyeColorValue()));
        }
        applyEyeRowsEnabled(bChecked);
    }
}

void QViewSetting::slotHotkeyChanged(QKeySequence seq)
{
    QSettingManager *s = QSettingManager::instance();
    const QString name = sender() ? sender()->objectName() : QString();
    if (name == QLatin1String("obj_search_hotkey")) {
        s->setQuickOpenShortcut(seq);
    } else if (name == QLatin1String("obj_quick_hotkey")) {
        s->setFrequentPanelShortcut(seq);
    } else if (name == QLatin1String(kPeek)) {
        s->setDesktopPeekShortcut(seq);
        if (auto *edit = qobject_cast<QHotkeyEditKx *>(sender())) {
            // The edit is refilled from the stored key, and with its signals open that could enter
            // this slot again.
            const QSignalBlocker block(edit);
            edit->setKeySequence(s->desktopPeekShortcut());
        }
    }
}

// Stores the defaults first and moves the switches afterwards. The folder-menu switch follows the
// state read back instead of plain true, since the registration may not have taken effect.
void QViewSetting::slotResetGeneralClicked()
{
    QSettingManager *s = QSettingManager::instance();
    s->setAutoRun(true);
    s->setEnableHighDpi(true);
    if (s->quitWhenClose())
        s->setQuitWhenClose(false);
    setShellExtensionRegistered(true);
    setSwitch("obj_autorun", true);
    setSwitch("obj_highdpi", true);
    setSwitch("obj_quit", false);
    setSwitch("obj_shell_menu", isShellExtensionRegistered());
}

void QViewSetting::slotResetShutcutClicked()
{
    QSettingManager *s = QSettingManager::instance();
    const QKeySequence search(QStringLiteral("Alt+Space"));
    const QKeySequence quick(QStringLiteral("Alt+X"));
    s->setQuickOpenShortcut(search);
    s->setFrequentPanelShortcut(quick);
    if (auto *edit = findChild<QHotkeyEditKx *>(QStringLiteral("obj_search_hotkey")))
        edit->setKeySequence(search);
    if (auto *edit = findChild<QHotkeyEditKx *>(QStringLiteral("obj_quick_hotkey")))
        edit->setKeySequence(quick);
    // The edit's presence stands in for the Windows version check: without the row, the stored
    // peek key is left untouched. The edit then shows what the manager holds, which differs from
    // Ctrl+Space if that key was refused.
    if (auto *edit = findChild<QHotkeyEditKx *>(QString::fromLatin1(kPeek))) {
        s->setDesktopPeekShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
        const QSignalBlocker block(edit);
        edit->setKeySequence(s->desktopPeekShortcut());
    }
}

void QViewSetting::slotBtnBrowserClicked()
{
    QSettingManager *s = QSettingManager::instance();
    const QString chosen = QDir::toNativeSeparators(
        QFileDialog::getExistingDirectory(this, tr("选择路径"), s->dataPath(), QFileDialog::ShowDirsOnly));
    // A cancelled dialog gives an empty string, which the separator conversion leaves empty, so
    // neither the edit nor the setting changes.
    if (chosen.isEmpty())
        return;
    if (auto *edit = findChild<QLineEditKx *>(QStringLiteral("obj_datapath_edit")))
        edit->setText(chosen);
    s->setDataPath(chosen);
}
