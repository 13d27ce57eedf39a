#pragma once

// The program's file and folder pickers: the platform's file dialog behind
// one seam, so that tests answer it without a person at the screen. Every
// caller that asks the user for a path goes through these functions.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace filedialogs {

enum class Kind { OpenFile, OpenFiles, SaveFile, ExistingDirectory };

// An empty text means the user cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
// Several existing files; an empty list means the user cancelled.
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir = QString(),
                             const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());

// Test seam: while set, no dialog is shown and the answer's text is
// returned instead (kind, caption, start folder, filter); for OpenFiles the
// text lists the paths one per line. Only tests install one; an empty
// function clears it.
using Answer = std::function<QString(Kind, const QString &, const QString &, const QString &)>;
void setAnswer(Answer answer);

} // namespace filedialogs
