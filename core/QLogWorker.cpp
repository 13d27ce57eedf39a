#include "QLogWorker.h"
#include "core/CoreLog.h"

#include "core/Crypto.h"
#include "core/DeviceInfo.h"
#include "core/Manager/QUserManager.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

#include <QCoreApplication>
#include <QThread>

#include <json/json.h>

namespace {

// Read by the transfer callbacks on "WebLogThread" while the GUI thread
// clears it at quit.
std::atomic<bool> g_running{false};

QByteArray compactJson(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return QByteArray::fromStdString(Json::writeString(builder, value));
}

} // namespace

QLogWorker *QLogWorker::instance()
{
    static QLogWorker worker;
    return &worker;
}

QLogWorker::QLogWorker()
    : pcguid(deviceId())
    , pcmacaddr(macAddressText())
    , pcvs(QStaticManager::instance()->version().toLatin1())
    , pcos(osDescription())
{}

QLogWorker::~QLogWorker()
{
    stopThread();
}

bool QLogWorker::isRunning() const
{
    return g_running.load();
}

bool QLogWorker::startThread()
{
    if (g_running.load() || m_thread)
        return g_running.load();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("WebLogThread"));
    moveToThread(m_thread);
    connect(this, &QLogWorker::sigSendTextLog, this, &QLogWorker::slotProcessTextLog,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    m_thread->start(QThread::InheritPriority);
    return g_running.exchange(true);
}

void QLogWorker::requestStop()
{
    g_running.store(false);
    if (!m_thread || m_stopRequested)
        return;
    m_stopRequested = true;
    // Bring the worker home from its own thread (a QObject can only be
    // pushed by the thread it lives in) and end that thread's loop there.
    // Events still queued before this call are delivered first and, with the
    // flag clear, freed unsent; later ones travel along and are freed the
    // same way at home.
    QThread *caller = QThread::currentThread();
    if (caller == m_thread)
        caller = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, caller] {
            moveToThread(caller);
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

void QLogWorker::stopThread()
{
    if (m_thread && !m_stopRequested && !QCoreApplication::instance()) {
        // At exit, after the application object is gone, no event reaches the
        // thread any more: end its loop directly and leave the worker where it is.
        g_running.store(false);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        return;
    }
    requestStop();
    if (!m_thread)
        return;
    if (QThread::currentThread() == m_thread) {
        // Stopped from an event on its own thread: end it without waiting for itself.
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread = nullptr;
        m_stopRequested = false;
        return;
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_stopRequested = false;
}

void QLogWorker::logEvent(int eventId, const QString &comment)
{
    if (!g_running.load())
        return;
    auto *root = new Json::Value(Json::objectValue);
    (*root)["eventId"] = eventId;
    Json::Value &context = (*root)["context"];
    context["comment"] = comment.toStdString();
    context["type"] = 0;
    emit instance()->sigSendTextLog(root);
}

void QLogWorker::logResultEvent(int eventId, int result, const QString &comment)
{
    if (!g_running.load())
        return;
    auto *root = new Json::Value(Json::objectValue);
    (*root)["eventId"] = eventId;
    Json::Value &context = (*root)["context"];
    context["ret"] = result;
    context["comment"] = comment.toStdString();
    context["type"] = 1;
    emit instance()->sigSendTextLog(root);
}

void QLogWorker::slotProcessTextLog(void *root)
{
    auto *event = static_cast<Json::Value *>(root);
    if (!event)
        return;
    try {
        if (g_running.load()) {
            Json::Value &e = *event;
            e["pcguid"] = pcguid.toStdString();
            e["pcmacaddr"] = pcmacaddr.toStdString();
            e["pcvs"] = pcvs.toStdString();
            e["pcos"] = pcos.toStdString();
            e["username"] = QUserManager::instance()->account(false).toStdString();
            e["clientid"] = 1;
            postEvent(compactJson(e));
        }
    } catch (...) {
        qCWarning(lcCore, "a usage event could not be sent");
    }
    delete event;
}

void QLogWorker::postEvent(const QByteArray &text)
{
    const QByteArray payload = encryptRequestBody(text);
    if (payload.isEmpty())
        return;
    HttpClient client;
    client.runFlag = &g_running;
    client.connectTimeout = 10;
    if (m_firstRequestDone == 0) {
        client.totalTimeout = 20;
        m_firstRequestDone = 1;
    } else {
        client.totalTimeout = 15;
    }
    // Neither the status nor the reply is used.
    client.post(QStaticManager::instance()->postLogUrl(), payload);
}
