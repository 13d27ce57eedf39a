/*
 * Plays the user's part at message boxes, taking results from a queue and recording what each box
 * showed. The constructor publishes the object as the process-wide current script and the
 * destructor withdraws it, so it must outlive the boxes it answers. The mutex guards the queue,
 * the records and the inspector.
 */
#include "MessageBoxScript.h"

#include "CMessageBox.h"

#include "platform/duilib/UIButton.h"
#include "platform/duilib/UILabel.h"
#include "platform/duilib/UIText.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

struct MessageBoxScript::Private
{
    mutable QMutex lock;
    QList<int> answers;
    QList<ShownMessageBox> shown;
    std::function<void(CMessageBox &)> inspector;
};

namespace {

std::atomic<MessageBoxScript *> g_current{nullptr};

} // namespace

MessageBoxScript::MessageBoxScript(QList<int> answers)
    : d(new Private)
{
    d->answers = std::move(answers);
    g_current = this;
}

MessageBoxScript::~MessageBoxScript()
{
    // Withdraws the script only if it is still the current one, so a newer script stays installed.
    // A failed exchange overwrites its first argument, hence the local copy.
    MessageBoxScript *self = this;
    g_current.compare_exchange_strong(self, nullptr);
    delete d;
}

void MessageBoxScript::Append(int answer)
{
    QMutexLocker locker(&d->lock);
    d->answers.append(answer);
}

void MessageBoxScript::SetInspector(std::function<void(CMessageBox &)> inspector)
{
    QMutexLocker locker(&d->lock);
    d->inspector = std::move(inspector);
}

QList<ShownMessageBox> MessageBoxScript::Shown() const
{
    QMutexLocker locker(&d->lock);
    return d->shown;
}

MessageBoxScript *MessageBoxScript::Current()
{
    return g_current.load();
}

void MessageBoxScript::Answer(CMessageBox &box, quint32 style, const QString &text, const QString &caption)
{
    // The box is read before the inspector and the button press, as either may change it.
    ShownMessageBox shown;
    shown.text = text;
    shown.caption = caption;
    shown.style = style;
    shown.iconFile = box.IconFile();
    shown.okText = box.OkButton() ? box.OkButton()->GetText() : QString();
    shown.noText = box.NoButton() ? box.NoButton()->GetText() : QString();
    shown.okVisible = box.OkButton() && box.OkButton()->IsVisible();
    shown.noVisible = box.NoButton() && box.NoButton()->IsVisible();
    shown.captionVisible = box.Caption() && box.Caption()->IsVisible();
    shown.clientSize = box.GetClientRect().size();
    shown.tipsHeight = box.Tips() ? box.Tips()->GetFixedHeight() : 0;
    shown.dpi = box.PaintManager().GetDPI();
    shown.shownOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::function<void(CMessageBox &)> inspector;
    int answer = CMessageBox::ResultClosed;
    {
        // The lock covers only taking the answer and copying the inspector. The inspector then
        // runs unlocked and may call Append or Shown, which would deadlock on this non-recursive
        // mutex.
        QMutexLocker locker(&d->lock);
        if (!d->answers.isEmpty())
            answer = d->answers.takeFirst();
        inspector = d->inspector;
    }
    if (inspector)
        inspector(box);
    if (answer == CMessageBox::ResultOk && box.OkButton())
        box.OkButton()->Activate();
    else if (answer == CMessageBox::ResultNo && box.NoButton())
        box.NoButton()->Activate();
    else
        box.Close(CMessageBox::ResultClosed);
    shown.result = answer;
    // The record is added after the press, so Shown does not yet list this box while its inspector
    // runs.
    QMutexLocker locker(&d->lock);
    d->shown.append(shown);
}
