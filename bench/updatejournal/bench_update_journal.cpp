// Figures for the recovery of an install journal at a start of the main
// program: a crafted journal far past the bounds (53 MB, 1.3 million moves),
// one at the bound of moves that is damaged only at its end, and a whole one
// at the bound whose files are all gone (the longest legitimate recovery).
//
// Usage: bench_update_journal

#include "core/UpdateJournal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray journal(int moves, const QByteArray &last, const QByteArray &folder = "res/folder")
{
    QByteArray text = "{\"format\":1,\"state\":\"planned\",\"moves\":[";
    text.reserve(moves * 48);
    for (int i = 0; i < moves; ++i)
        text += "{\"name\":\"" + folder + QByteArray::number(i % 100) + "/file" + QByteArray::number(i)
                + ".dat\",\"backup\":" + (i % 2 ? "true" : "false") + "},";
    return text + last + "]}";
}

void measure(const char *what, const QByteArray &text)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("update-journal.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return;
    file.close();
    QElapsedTimer timer;
    timer.start();
    const updatejournal::Recovery result = updatejournal::recover(folder.path());
    std::printf("%s (%.1f MB): recovery %d in %lld ms\n", what, text.size() / 1e6, int(result), timer.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    measure("1.3 million moves", journal(1300000, "{\"name\":\"last\",\"backup\":false}", "r"));
    measure("the bound of moves, damaged at its end",
            journal(updatejournal::kMaxMoves - 1, "{\"name\":\"../outside\",\"backup\":false}"));
    measure("the bound of moves, whole",
            journal(updatejournal::kMaxMoves - 1, "{\"name\":\"last\",\"backup\":false}"));
    return 0;
}
