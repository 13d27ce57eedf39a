/*
 * Routes each path request either to an installed answer function or to the matching static
 * QFileDialog call. The answer is looked up anew on every request, so installing or clearing one
 * affects the next call.
 */
#include "FileDialogs.h"

#include <QFileDialog>

namespace filedialogs {

namespace {
// A function-local static is built on first use, so setAnswer() works even during another static
// object's construction. The reference lets callers replace the one shared function.
Answer &installedAnswer()
{
    static Answer answer;
    return answer;
}
} // namespace

void setAnswer(Answer answer)
{
    installedAnswer() = std::move(answer);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (installedAnswer())
        return installedAnswer()(Kind::OpenFile, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // Empty parts are dropped: "a\n\nb\n" gives two paths, and an empty answer gives an empty
    // list, the same as a cancel.
    if (installedAnswer())
        return installedAnswer()(Kind::OpenFiles, caption, dir, filter)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (installedAnswer())
        return installedAnswer()(Kind::SaveFile, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (installedAnswer())
        return installedAnswer()(Kind::ExistingDirectory, caption, dir, QString());
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

} // namespace filedialogs
