// Gallery pages of the edits, tips, tabs, flow layout and the table
// framework: fieldsPage() writes "fields.png" and "tips.png", tablePage()
// "table.png" and "table_band.png".
#include "GalleryPage.h"

#include "widgets/edits/QDateEditKx.h"
#include "widgets/edits/QHotkeyEditKx.h"
#include "widgets/edits/QTextEditKx.h"
#include "widgets/edits/QTimeEditKx.h"
#include "widgets/layout/QFlowLayout.h"
#include "widgets/table/BaseItemDelegate.h"
#include "widgets/table/BaseModelItem.h"
#include "widgets/table/BaseTableModel.h"
#include "widgets/table/QBaseHeaderView.h"
#include "widgets/table/QBaseTableView.h"
#include "widgets/table/TableArt.h"
#include "widgets/tabs/QTabWidgetKx.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// Runs a local event loop for about `ms` milliseconds, which lets shown windows lay out, paint and
// animate before they are grabbed.
void settleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The label starts without a parent and gets one when it is added to the flow layout of a host
// widget.
QLabel *chip(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("background:#EEF2FF;color:#4A6CF7;border-radius:12px;padding:4px 12px;"));
    return label;
}

// One to-do-like row of the demo table.
class DemoItem : public BaseModelItem
{
public:
    DemoItem(const QString &title, const QString &due, const QString &group)
        : title(title)
        , due(due)
        , group(group)
    {}
    // Public because DemoDelegate::paint() reads them directly, one string per text column.
    QString title, due, group;
};

// Paints the demo rows cell by cell: the row background first, then either the check box of column
// 0 or the text of the other columns.
class DemoDelegate : public BaseItemDelegate
{
public:
    using BaseItemDelegate::BaseItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast is unchecked and holds because tablePage() appends nothing but DemoItem objects
        // to the model. An index without an item paints nothing.
        auto *item = static_cast<DemoItem *>(itemOf(index));
        if (!item)
            return;
        // paint() is const by Qt's interface while paintRowBackground() is called on a non-const
        // delegate. Casting is well defined here since the delegate in tablePage() is not a const
        // object.
        const_cast<DemoDelegate *>(this)->paintRowBackground(painter, option, item);
        const bool selected = option.state & QStyle::State_Selected;
        if (index.column() == 0) {
            // Centres a 26 pixel box vertically: in a row 40 high it starts 7 pixels down. Its
            // horizontal span of 14 to 40 has its middle at 27, the x offset that the simulated
            // clicks in tablePage() aim at.
            const QRect box(option.rect.left() + 14, option.rect.top() + (option.rect.height() - 26) / 2, 26, 26);
            tableart::drawHeaderCheckBox(painter, box, selected ? 4 : 0);
            return;
        }
        // Column 1 shows the title, column 2 the due text, and the last column falls through to
        // the group.
        const QString text = index.column() == 1 ? item->title : index.column() == 2 ? item->due : item->group;
        painter->setPen(index.column() == 1 ? QColor(0x60, 0x6E, 0x80) : QColor(0x8E, 0x9A, 0xA9));
        // The left inset of 12 equals the textOffsetX given to the header, which keeps titles and
        // cell texts aligned.
        painter->drawText(option.rect.adjusted(12, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
};

} // namespace

// Saves the page first, then uses the still visible date edit for the calendar picture, and
// finally draws two tooltips onto an image of their own. The order matters because the popup needs
// its edit on screen.
void fieldsPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("编辑框、标签页与流式布局"));

    page.section(QStringLiteral("快捷键"));
    auto *idle = new QHotkeyEditKx;
    idle->setKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    page.add(0, 0, idle, QStringLiteral("已设置"));
    auto *empty = new QHotkeyEditKx;
    page.add(0, 1, empty, QStringLiteral("未设置"));
    auto *capturing = new QHotkeyEditKx;
    page.add(0, 2, capturing, QStringLiteral("录入中"));
    // Focus is set from a later() step because the page has to be shown first. The mouse reason
    // makes it arrive as if the field had been clicked.
    page.later([capturing] { capturing->setFocus(Qt::MouseFocusReason); });
    auto *disabled = new QHotkeyEditKx;
    disabled->setKeySequence(QKeySequence(Qt::META | Qt::Key_E));
    disabled->setEnabled(false);
    page.add(0, 3, disabled, QStringLiteral("禁用"));

    page.section(QStringLiteral("日期与时间"));
    auto *date = new QDateEditKx;
    date->setDate(QDate(2026, 12, 19));
    date->setFixedWidth(180);
    page.add(0, 0, date, QStringLiteral("日期"));
    auto *time = new QTimeEditKx(22, 30, 0);
    time->setFixedWidth(180);
    page.add(0, 1, time, QStringLiteral("时间"));
    auto *stepped = new QTimeEditKx(23, 59, 58);
    stepped->setFixedWidth(180);
    page.add(0, 2, stepped, QStringLiteral("23:59:58 小时 +1"));
    // Position 1 lies within the two hour digits, so the step applies to the hour. Starting from
    // 23 exercises the upper end of its range.
    stepped->setCursorPosition(1);
    stepped->stepBy(1);

    page.section(QStringLiteral("多行输入"));
    auto *feedback = new QTextEditKx;
    feedback->setPlaceholderText(QStringLiteral("请描述您遇到的问题或建议"));
    feedback->setMinimumLineCount(4);
    feedback->setFixedWidth(300);
    page.add(0, 0, feedback, QStringLiteral("四行"));
    auto *warned = new QTextEditKx;
    warned->setPlaceholderText(QStringLiteral("请输入内容"));
    warned->setFixedWidth(300);
    warned->setWarning(true, QStringLiteral("反馈内容不能为空"));
    page.add(0, 1, warned, QStringLiteral("警告"));
    auto *bare = new QTextEditKx;
    // Without the painted frame the edit is bare text; the fixed 40 pixel height and the disabled
    // scroll bar keep it to a single quiet line.
    bare->setChromeEnabled(false);
    bare->setMinimumLineCount(1);
    bare->setPlainText(QStringLiteral("无边框的待办事项文字"));
    bare->setFixedSize(300, 40);
    bare->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.add(1, 0, bare, QStringLiteral("无边框"));

    page.section(QStringLiteral("标签页"));
    auto *tabs = new QTabWidgetKx;
    tabs->addTab(new QLabel(QStringLiteral("常规设置")), QStringLiteral("常规"));
    tabs->addTab(new QLabel(QStringLiteral("分区设置")), QStringLiteral("桌面分区"));
    tabs->addTab(new QLabel(QStringLiteral("护眼设置")), QStringLiteral("护眼模式"));
    tabs->setCurrentIndex(1);
    tabs->setFixedSize(360, 80);
    page.add(0, 0, tabs);

    page.section(QStringLiteral("流式布局"));
    auto *flowHost = new QWidget;
    flowHost->setFixedWidth(360);
    auto *flow = new QFlowLayout(QMargins(4, 4, 4, 4), 8, 8);
    flowHost->setLayout(flow);
    for (const char *name : {"应用", "文档", "文件夹", "图片", "视频", "压缩包", "未分类", "自定义文件夹"})
        flow->addWidget(chip(QString::fromUtf8(name)));
    // The height of a flow layout depends on its width, so it is computed after the last chip is
    // added and for the same 360 pixels the host is fixed to. Otherwise the wrapped rows would not
    // match the reserved space.
    flowHost->setFixedHeight(flow->heightForWidth(360));
    page.add(0, 0, flowHost);

    page.save(dir + QStringLiteral("/fields.png"));
    date->openPopup();
    settleFor(50);
    // Without a popup no calendar picture is written and the page carries on.
    if (date->popup())
        date->popup()->grab().save(dir + QStringLiteral("/calendar.png"));
    date->hidePopup();

    // The tooltip windows are top-level: draw them onto one picture.
    QTooltipsEx::showText(QStringLiteral("拖动到分区中即可整理"), QPoint(40, 40), QMargins(), 0, 0);
    // The last argument, 0 above and 2 here, matches the number passed to instance() below. Two
    // separate instances let both tips be on screen together.
    QTooltipsEx::showText(QStringLiteral("已复制到剪贴板"), QPoint(40, 120), QMargins(18, 11, 18, 11), 0, 2);
    settleFor(50);
    // The tips are placed at fixed spots in this image, whatever their screen positions: the first
    // at (20, 20), the second at (20, 110).
    QImage tips(360, 220, QImage::Format_ARGB32_Premultiplied);
    tips.fill(QColor(0xF5, 0xF7, 0xFB));
    QPainter p(&tips);
    p.drawImage(QPoint(20, 20), QTooltipsEx::instance(0)->grab().toImage());
    p.drawImage(QPoint(20, 110), QTooltipsEx::instance(2)->grab().toImage());
    // The painter has to release the image before it is saved.
    p.end();
    tips.save(dir + QStringLiteral("/tips.png"));
    QTooltipsEx::hideText();
    // The second tip is hidden through its own instance, next to the hideText() call that names
    // none.
    QTooltipsEx::instance(2)->hide();
}

// Drives a real view with synthetic mouse events and grabs it twice: once with ticked and hovered
// rows, once in the middle of a rubber-band drag.
void tablePage(const QString &dir)
{
    // Declared before the view, so it is destroyed after it and the view does not outlive its
    // model.
    BaseTableModel model;
    model.setColumns(4);
    const char *rows[][3] = {{"整理桌面图标", "今天 18:00", "工作"},
                             {"提交周报", "明天 09:30", "工作"},
                             {"给妈妈打电话", "周六", "生活"},
                             {"续费云盘", "12月31日", "生活"},
                             {"阅读《深入理解计算机系统》", "无", "学习"},
                             {"备份照片", "无", "生活"}};
    for (const auto &r : rows)
        model.appendItems(new DemoItem(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])),
                          model.rowCount(), 1);

    QBaseTableView view;
    view.checkableRows = true;
    view.saveSelectStatus = true;
    auto *header = new QBaseHeaderView;
    view.setModel(&model);
    view.setHeaderView(header);
    DemoDelegate delegate;
    delegate.setSelectedColor(QColor(0xE1, 0xF0, 0xFF));
    delegate.setHoverColor(QColor(0xF0, 0xF4, 0xF8));
    view.setItemDelegate(&delegate);
    // Makes the actual row height equal view.rowHeight, which the window size and the drag start
    // below are calculated from.
    view.verticalHeader()->setDefaultSectionSize(view.rowHeight);
    const int widths[] = {56, 220, 110, 80};
    const char *titles[] = {"", "事项", "截止", "分组"};
    // Each width goes both to the header's column info and to the view; they must agree or titles
    // and cells drift apart. The sum is 466, which fits the 470 pixel window.
    for (int c = 0; c < 4; ++c) {
        HeaderColumnInfo &info = header->columnInfo(c);
        info.width = widths[c];
        info.title = QString::fromUtf8(titles[c]);
        info.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        info.textOffsetX = 12;
        view.setColumnWidth(c, widths[c]);
    }
    header->setSortIndicator(2, Qt::AscendingOrder);
    // Six rows are filled but height for about eight is reserved, leaving empty viewport below
    // them where the rubber band can start.
    view.resize(470, 30 + 8 * view.rowHeight);
    view.show();
    settleFor(100);

    // Rows 0 and 2 ticked through their check boxes, row 4 hovered, and a
    // rubber band dragged up from below the rows into row 5.
    auto click = [&](int row) {
        // 27 is the middle of the check box that DemoDelegate paints from x 14 to 40.
        const QPoint p = view.visualRect(model.index(row, 0)).topLeft() + QPoint(27, 20);
        QMouseEvent press(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &press);
        // The button list of a release no longer contains the released button, as in events
        // delivered by Qt itself.
        QMouseEvent release(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(view.viewport(), &release);
    };
    click(0);
    click(2);
    // Emits the view's own signal in place of a real pointer entering row 4.
    emit view.entered(model.index(4, 1));
    view.viewport()->update();
    settleFor(50);
    view.grab().save(dir + QStringLiteral("/table.png"));

    // Lies 40 pixels below the last row: with rows 40 high, six of them end at 240 and the press
    // lands at 280.
    const QPoint below(300, model.rowCount() * view.rowHeight + 40);
    QMouseEvent press(QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &press);
    const QPoint into = view.visualRect(model.index(4, 2)).center();
    // A move names no changed button but reports the left one as held, which is what marks it as a
    // drag.
    QMouseEvent move(QEvent::MouseMove, into, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    settleFor(50);
    view.grab().save(dir + QStringLiteral("/table_band.png"));
    // Sent after the grab, since the band is wanted while the button is still down. It then ends
    // the drag before the view is destroyed.
    QMouseEvent release(QEvent::MouseButtonRelease, into, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(view.viewport(), &release);
}
