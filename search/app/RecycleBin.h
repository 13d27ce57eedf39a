#pragma once

// The delete action of the search program: moving files and folders to the
// trash (the freedesktop trash, see platform/base/trash.h), from where the file
// manager can restore them, after the user confirmed it in our own question.

#include <QStringList>

class QWidget;

namespace searchapp {

// Moves `paths` (full paths) to the trash on the GUI thread. A path that does
// not exist is reported on the error stream and skipped; the others still
// go. After the user's confirmation (platform::confirmMoveToTrash, owned by
// `owner`'s window) each item is moved. True when at least one item was
// queued, the user agreed and every queued item reached the trash; false
// when nothing could be queued, the user declined (nothing is touched) or an
// item stayed where it was.
bool moveToRecycleBin(const QStringList &paths, QWidget *owner = nullptr);

// Installs the program's confirmation as the trash confirmation of the
// process: a question box over the owner window ("移到回收站" / "取消").
void installRecycleConfirmation();

// The question itself; true when the user chose to go on. Only on the GUI
// thread: elsewhere nobody can be asked and the answer is no.
bool confirmRecycle(const QStringList &paths, QWidget *owner);

} // namespace searchapp
