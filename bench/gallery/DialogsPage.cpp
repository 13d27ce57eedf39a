/*
 * Renders message boxes, a text prompt and two progress dialogs into one PNG. Each dialog is built
 * and filled first, then shown briefly and grabbed by snapshot(), which hands back a label for the
 * GalleryPage grid and schedules the dialog for deletion. A dialog pointer is therefore finished
 * with once it has gone through snapshot(). The page is saved last, and a failed write is reported
 * on stderr without stopping the program.
 */
#include "DialogsPage.h"

#include "GalleryPage.h"

#include "widgets/QProgressLw.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QDialogInputeText.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include "widgets/QCheckBoxKx.h"
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

namespace {

// A picture of a shown dialog; the dialog is closed afterwards.
QLabel *snapshot(QDialogEx *dialog)
{
    // The dialog must be shown and its pending events handled before the grab, so that layout and
    // polishing are done.
    dialog->show();
    QApplication::processEvents();
    auto *label = new QLabel;
    label->setPixmap(dialog->grab());
    dialog->hide();
    // Deletion is posted and takes place in a later event loop, such as the one
    // GalleryPage::save() runs.
    dialog->deleteLater();
    return label;
}

// Button texts and the optional check box are set before build(), which comes last. Both texts
// pass through plainToHtml(), so a sample may contain characters such as the literal "<b>" in the
// 0x10 row.
MessageDialog *box(int flags, const QString &text, const QString &detail, const QString &checkBox = QString())
{
    auto *dialog = new MessageDialog(nullptr, QStringLiteral("软件更新"), flags);
    dialog->setButtonTexts(QStringLiteral("确定"), QStringLiteral("否"), QStringLiteral("取消"));
    // An empty string leaves the check box text unset; a caller that wants to use checkBox()
    // passes a text.
    if (!checkBox.isEmpty())
        dialog->setCheckBoxText(checkBox);
    dialog->build(MessageDialog::plainToHtml(text), MessageDialog::plainToHtml(detail));
    return dialog;
}

} // namespace

void dialogsPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("对话框 MessageDialog / QProgressMessageDialog"));

    page.section(QStringLiteral("图标与按钮"));
    // Going by the captions, the low digit selects the buttons and the rest the icon: 0x24 and
    // 0x34 share the two-button set but differ in icon.
    struct Row
    {
        int flags;
        const char *caption;
        const char *text;
    };
    const Row rows[] = {
        {0x40, "0x40 信息，一个按钮", "已是最新版本。"},
        {0x24, "0x24 询问，否 / 确定", "确定删除该分区吗？"},
        {0x34, "0x34 警告，否 / 确定", "整理目录不存在，是否重新选择？"},
        {0x10, "0x10 错误", "打开「 报告<b>.txt 」失败。"},
        {0x100, "0x100 成功", "导出完成。"},
        {0x23, "0x23 三个按钮，取消为默认", "是否保存对分区的修改？"},
    };
    int i = 0;
    for (const Row &r : rows) {
        // Fills two columns row by row: index 3 lands in row 1, column 1. Just the 0x10 row gets a
        // detail line.
        page.add(i / 2, i % 2,
                 snapshot(box(r.flags, QString::fromUtf8(r.text),
                              r.flags == 0x10 ? QStringLiteral("错误码：2") : QString())),
                 QString::fromUtf8(r.caption));
        ++i;
    }

    page.section(QStringLiteral("复选框、输入与进度"));
    MessageDialog *question =
        box(0x24, QStringLiteral("确定要关闭“我的待办”吗？"),
            QStringLiteral("关闭后您可以通过“桌面整理”->“常规”重新启用我的待办。"), QStringLiteral("不再提示"));
    question->checkBox()->setChecked(true);
    page.add(0, 0, snapshot(question), QStringLiteral("带复选框（勾选时结果 + 12）"));

    auto *input = new QDialogInputeText(nullptr, QStringLiteral("新建分组"), QStringLiteral("请输入新的分组名称"),
                                        QStringLiteral("我的分组"));
    page.add(0, 1, snapshot(input), QStringLiteral("输入框"));

    auto *progress = new QProgressMessageDialog(nullptr, QStringLiteral("软件更新"));
    // The button flag is set before buildBody(), and the labels are filled after it.
    progress->hasBackgroundButton = true;
    progress->buildBody();
    progress->messageLabel()->setText(QStringLiteral("正在下载 "));
    progress->targetLabel()->setText(QStringLiteral("norvo_3.07.010.zip"));
    progress->percentLabel()->setText(QStringLiteral("42%"));
    progress->setMessage(QStringLiteral("12.6 MB / 30.0 MB  1.2 MB/s"));
    progress->setProgress(42);
    // Leaves the deletion to snapshot(), which hides the dialog and then calls deleteLater().
    progress->setAttribute(Qt::WA_DeleteOnClose, false);
    page.add(1, 0, snapshot(progress), QStringLiteral("进度（取消 / 后台下载）"));

    auto *expanded = new QProgressMessageDialog(nullptr, QStringLiteral("导出分区"));
    expanded->hasCancelButton = true;
    expanded->buildBody();
    // The details are expanded after the body is built and before the grab, so the picture shows
    // the second message line too.
    expanded->expandDetails();
    expanded->messageLabel()->setText(QStringLiteral("正在导出 "));
    expanded->targetLabel()->setText(QStringLiteral("3 / 5"));
    expanded->percentLabel()->setText(QStringLiteral("60%"));
    expanded->setMessage(
        QStringLiteral("/home/user/桌面/一个很长很长的文件夹名称/再深一层/季度报告_最终版_修订.xlsx"),
        QStringLiteral("剩余约 10 秒"));
    expanded->setProgress(60);
    expanded->setAttribute(Qt::WA_DeleteOnClose, false);
    page.add(1, 1, snapshot(expanded), QStringLiteral("进度（展开详情）"));

    const QString path = dir + QStringLiteral("/dialogs.png");
    if (!page.save(path))
        std::fprintf(stderr, "[gallery] cannot write %s\n", qPrintable(path));
}
