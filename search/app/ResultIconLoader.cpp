/*
 * Loads icons on one worker thread and returns them to the loader's thread as queued signals. A
 * request goes through a mutex-guarded queue to loadIcon, and its answer waits in a batch local to
 * the worker until the queue runs dry or the batch is full. The generation number ties answers to
 * requests: stale ones are dropped while queued, but one already loading or batched is still
 * delivered, so receivers have to compare generations themselves.
 */
#include "search/app/ResultIconLoader.h"

#include <QMetaObject>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

#include "platform/fileicons.h"

// The worker thread: a queue guarded by a mutex, served newest first, and a
// stop flag. Answers are handed to the loader's thread in batches, so that a
// screenful of icons costs one repaint, not one per icon.
class ResultIconLoader::Worker : public QThread
{
public:
    explicit Worker(ResultIconLoader *owner)
        : m_owner(owner)
    {}

    void push(const Request &request)
    {
        QMutexLocker lock(&m_mutex);
        m_queue.push_back(request);
        // New requests join at the back, so trimming at the front forgets the oldest; a forgotten
        // request gets no answer.
        while (m_queue.size() > std::size_t(MaxPending))
            m_queue.pop_front();
        m_wake.wakeOne();
    }

    void setGeneration(quint64 generation)
    {
        QMutexLocker lock(&m_mutex);
        m_generation = generation;
        m_queue.clear();
    }

    void stop()
    {
        m_stop.store(true);
        // Taking the mutex before waking closes the gap between the worker's test of the flag and
        // its wait; without it the wake-up could be lost and the destructor would hang.
        QMutexLocker lock(&m_mutex);
        m_wake.wakeAll();
    }

protected:
    void run() override
    {
        QVector<Answer> batch;
        for (;;) {
            Request next;
            {
                QMutexLocker lock(&m_mutex);
                while (m_queue.empty() && !m_stop.load()) {
                    // With answers in hand the worker must not sleep, or they would stay
                    // undelivered until the next request.
                    if (!batch.isEmpty())
                        break;
                    m_wake.wait(&m_mutex);
                }
                // Answers still in the batch are discarded on a stop.
                if (m_stop.load())
                    return;
                if (m_queue.empty()) {
                    // Unlocked before delivery so that posting the answers does not hold up push()
                    // on the loader's thread.
                    lock.unlock();
                    deliver(batch);
                    continue;
                }
                next = m_queue.back();
                m_queue.pop_back();
                // Catches a request pushed with a generation other than the current one, which
                // clearing the queue cannot do.
                if (next.generation != m_generation)
                    continue;
            }
            Answer answer;
            answer.id = next.id;
            answer.suffix = next.suffix;
            answer.shareable = next.shareable;
            answer.generation = next.generation;
            answer.image = loadIcon(next);
            batch.append(answer);
            if (batch.size() >= 32)
                deliver(batch);
        }
    }

private:
    void deliver(QVector<Answer> &batch)
    {
        // The lambda needs its own copy, as the batch is emptied and refilled before the loader's
        // thread runs it.
        const QVector<Answer> answers = batch;
        batch.clear();
        // With the owner as context the call runs in its thread, and Qt drops calls still pending
        // when the owner is destroyed.
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, answers] { Q_EMIT owner->sigIconsLoaded(answers); }, Qt::QueuedConnection);
    }

    ResultIconLoader *m_owner;
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Request> m_queue;
    quint64 m_generation = 0;
    std::atomic<bool> m_stop{false};
};

ResultIconLoader::ResultIconLoader(QObject *parent)
    : QObject(parent)
    , m_worker(new Worker(this))
{
    qRegisterMetaType<QVector<ResultIconLoader::Answer>>();
    m_worker->setObjectName(QStringLiteral("ResultIcons"));
    m_worker->start(QThread::LowPriority);
}

ResultIconLoader::~ResultIconLoader()
{
    // The order matters: the flag ends the loop after the icon in progress, and wait() keeps the
    // owner and the thread object alive until then.
    m_worker->stop();
    m_worker->wait();
}

void ResultIconLoader::request(const Request &request)
{
    m_worker->push(request);
}

void ResultIconLoader::setGeneration(quint64 generation)
{
    m_worker->setGeneration(generation);
}

bool ResultIconLoader::isUsablePicture(const QImage &image)
{
    if (image.isNull())
        return false;
    if (!image.hasAlphaChannel())
        return true;
    // Converted so that each scan line can be read as QRgb values, whatever the source format.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

QImage ResultIconLoader::loadIcon(const Request &request)
{
    QImage image = platform::fileIcon(request.path, IconSize);
    if (isUsablePicture(image))
        return image;
    // A suffix picture would be wrong for a folder or for a file whose icon is its own, so these
    // stay null.
    if (request.folder || request.suffix.isEmpty() || !request.shareable)
        return QImage();
    // The file is gone (or unreadable): the picture of its suffix's type.
    static const QMimeDatabase mimes;
    // MatchExtension looks at the name alone, so the made-up "x.pdf" for suffix "pdf" needs no
    // file.
    const QMimeType mime =
        mimes.mimeTypeForFile(QStringLiteral("x.") + request.suffix, QMimeDatabase::MatchExtension);
    // The default type means that the suffix is unknown.
    if (!mime.isValid() || mime.isDefault())
        return QImage();
    for (const QString &name : {mime.iconName(), mime.genericIconName()}) {
        image = platform::themedIcon(name, IconSize);
        if (isUsablePicture(image))
            return image;
    }
    return QImage();
}
