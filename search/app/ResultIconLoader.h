#pragma once

// Loads the icons of result rows off the GUI thread.
//
// The result model asks for the icon of a record (its path, folder flag and
// lower-case suffix); a worker thread reads the picture from the icon theme
// and the MIME database (platform/fileicons.h, as QImage) and the answers come
// back on the loader's thread in batches through one queued signal, where the
// model turns them into QIcons and caches them.
//
// What callers rely on:
// - request() and setGeneration() are called from the loader's own thread;
//   answers carry the generation of their request, and requests of an older
//   generation still waiting are dropped when the generation changes.
// - The newest requests are served first (the rows on screen), and at most
//   MaxPending wait; older ones beyond that are forgotten (the rows they were
//   for scrolled away and will ask again when shown).
// - An answer's image is null when neither the file nor its suffix gave a
//   usable picture (not null and, with an alpha channel, not fully clear).
// - The destructor stops the worker and waits for it.

#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class ResultIconLoader : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        quint32 id = 0; // record id the icon is for
        QString path;   // absolute path of the file or folder
        QString suffix; // lower-case suffix; empty for folders and names without one
        bool folder = false;
        bool shareable = false; // the picture may stand for every file of the suffix
        quint64 generation = 0;
    };
    struct Answer
    {
        quint32 id = 0;
        QString suffix;
        bool shareable = false;
        quint64 generation = 0;
        QImage image;
    };

    static constexpr int IconSize = 32;
    static constexpr int MaxPending = 256;

    explicit ResultIconLoader(QObject *parent = nullptr);
    ~ResultIconLoader() override;

    void request(const Request &request);
    void setGeneration(quint64 generation);

    // The picture a request gives, on the calling thread (the worker's task).
    static QImage loadIcon(const Request &request);
    // Not null and, when it has an alpha channel, with a pixel that shows.
    static bool isUsablePicture(const QImage &image);

Q_SIGNALS:
    void sigIconsLoaded(const QVector<ResultIconLoader::Answer> &answers);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

Q_DECLARE_METATYPE(ResultIconLoader::Answer)
