/*
 * Keeps one secret in the desktop's secret service through blocking D-Bus calls. Reading and
 * storing both start in ready(), which checks that the service has an owner and then opens a
 * session that m_session keeps for later calls. Replies to method calls go through failed() before
 * their arguments are indexed, so an error, a timeout or a short reply ends the operation with
 * false and a text. The secret itself crosses the bus as a DBusSecret, whose stream operators have
 * to be registered before the first call that carries one; the constructor sees to that.
 */
#include "secretservice_p.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMap>
#include <QVariant>

namespace {

const char kService[] = "org.freedesktop.secrets";
const char kServicePath[] = "/org/freedesktop/secrets";
const char kServiceInterface[] = "org.freedesktop.Secret.Service";
const char kItemInterface[] = "org.freedesktop.Secret.Item";
const char kCollectionInterface[] = "org.freedesktop.Secret.Collection";
// Applies to each call separately: a first storeKey makes four (OpenSession, ReadAlias, Get,
// CreateItem), so it can block for about 12 seconds.
const int kCallTimeoutMs = 3000;

using StringMap = QMap<QString, QString>;

// The service's Secret struct (oayays).
struct DBusSecret
{
    QDBusObjectPath session;
    // Stays empty when storing, as the "plain" algorithm has no parameters.
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(DBusSecret)
Q_DECLARE_METATYPE(StringMap)

namespace {

// The order of the fields is the wire format, so it has to match the struct's signature and the
// reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const DBusSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// The static initialiser runs once per process, even when several stores are constructed at the
// same time.
void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<DBusSecret>();
        qDBusRegisterMetaType<StringMap>();
        return true;
    }();
    Q_UNUSED(done)
}

// The attributes that name our one item.
StringMap keyAttributes()
{
    return {{QStringLiteral("application"), QStringLiteral("norvo")},
            {QStringLiteral("norvo-secret"), QStringLiteral("user-data-key")}};
}

QDBusMessage methodCall(const QString &path, const char *interface, const char *method)
{
    return QDBusMessage::createMethodCall(QLatin1String(kService), path, QLatin1String(interface),
                                          QLatin1String(method));
}

// True means failure. minArguments is the highest index the caller will read plus one: OpenSession
// passes 2 because its caller uses at(1). Only the number of arguments is checked, not their
// types.
bool failed(const QDBusMessage &reply, int minArguments, QString *error)
{
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= minArguments)
        return false;
    if (error)
        *error = reply.type() == QDBusMessage::ErrorMessage
                     ? QStringLiteral("secret service: %1").arg(reply.errorMessage())
                     : QStringLiteral("secret service: unexpected reply");
    return true;
}

// An array of object paths arrives as a still marshalled QDBusArgument, which qdbus_cast unpacks.
QList<QDBusObjectPath> pathList(const QVariant &value)
{
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

} // namespace

namespace platform {

SecretServiceKeyStore::SecretServiceKeyStore(const QString &busAddress)
{
    registerTypes();
    if (busAddress.isEmpty())
        return;
    // Gives each store with its own address a separate connection name (norvo-secrets-0, then -1),
    // so that destroying one store does not disconnect another.
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("norvo-secrets-%1").arg(counter.fetchAndAddRelaxed(1));
    QDBusConnection::connectToBus(busAddress, m_connectionName);
}

SecretServiceKeyStore::~SecretServiceKeyStore()
{
    // The session has to be closed while the connection still exists, hence before the disconnect.
    // The result is ignored, since nothing could be done about a failure here.
    if (!m_session.isEmpty()) {
        bus().call(methodCall(m_session, "org.freedesktop.Secret.Session", "Close"), QDBus::Block, kCallTimeoutMs);
    }
    // The shared session bus has no name here and stays connected for its other users.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QDBusConnection SecretServiceKeyStore::bus() const
{
    // Constructing a QDBusConnection from a name looks up the connection made in the constructor;
    // it does not open a new one.
    return m_connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_connectionName);
}

bool SecretServiceKeyStore::isRunning()
{
    QDBusConnection bus = this->bus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asking for the owner never activates the service.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QLatin1String(kService));
    return registered.isValid() && registered.value();
}

bool SecretServiceKeyStore::ready(QString *error)
{
    // This has to come before any method call to the service, because a call to a name without an
    // owner can make the bus start it.
    if (!isRunning()) {
        if (error)
            *error = QStringLiteral("secret service: not running");
        return false;
    }
    return openSession(error);
}

bool SecretServiceKeyStore::openSession(QString *error)
{
    // A session is opened once and reused until the destructor closes it.
    if (!m_session.isEmpty())
        return true;
    QDBusConnection bus = this->bus();
    QDBusMessage call = methodCall(QLatin1String(kServicePath), kServiceInterface, "OpenSession");
    // The method's second parameter is a D-Bus variant, so the string is wrapped in QDBusVariant;
    // a bare QString would go out with a different signature.
    call << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (failed(reply, 2, error))
        return false;
    // Argument 0 is the algorithm's output, which "plain" does not use; argument 1 is the session
    // path.
    m_session = reply.arguments().at(1).value<QDBusObjectPath>().path();
    // An object path cannot be empty on the bus, so "/" stands for none. m_session is cleared
    // then, or the next call would take it for an open session.
    if (m_session.isEmpty() || m_session == QLatin1String("/")) {
        m_session.clear();
        if (error)
            *error = QStringLiteral("secret service: no session");
        return false;
    }
    return true;
}

bool SecretServiceKeyStore::readKey(QByteArray *key, QString *error)
{
    if (!ready(error))
        return false;
    QDBusConnection bus = this->bus();
    QDBusMessage search = methodCall(QLatin1String(kServicePath), kServiceInterface, "SearchItems");
    search << QVariant::fromValue(keyAttributes());
    const QDBusMessage found = bus.call(search, QDBus::Block, kCallTimeoutMs);
    if (failed(found, 2, error))
        return false;
    // Only items that are open now; a locked one would need a prompt.
    const QList<QDBusObjectPath> unlocked = pathList(found.arguments().at(0));
    // SearchItems returns the unlocked items first and the locked ones second, which lets the
    // error tell a missing key from a locked one. If several items match, the first is used.
    if (unlocked.isEmpty()) {
        if (error)
            *error = pathList(found.arguments().at(1)).isEmpty()
                         ? QStringLiteral("secret service: no key stored")
                         : QStringLiteral("secret service: the key is locked");
        return false;
    }
    QDBusMessage get = methodCall(unlocked.first().path(), kItemInterface, "GetSecret");
    get << QVariant::fromValue(QDBusObjectPath(m_session));
    const QDBusMessage reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
    if (failed(reply, 1, error))
        return false;
    // The struct arrives marshalled, and operator>> above unpacks it field by field.
    DBusSecret secret;
    reply.arguments().at(0).value<QDBusArgument>() >> secret;
    // An empty value counts as a failure, so success means a non-empty key. The caller's key is
    // written only after this check and keeps its old content on every failure.
    if (secret.value.isEmpty()) {
        if (error)
            *error = QStringLiteral("secret service: empty key");
        return false;
    }
    *key = secret.value;
    return true;
}

bool SecretServiceKeyStore::storeKey(const QByteArray &key, QString *error)
{
    if (!ready(error))
        return false;
    QDBusConnection bus = this->bus();
    QDBusMessage alias = methodCall(QLatin1String(kServicePath), kServiceInterface, "ReadAlias");
    alias << QStringLiteral("default");
    const QDBusMessage aliasReply = bus.call(alias, QDBus::Block, kCallTimeoutMs);
    if (failed(aliasReply, 1, error))
        return false;
    const QString collection = aliasReply.arguments().at(0).value<QDBusObjectPath>().path();
    // The service answers "/" when no collection has the alias.
    if (collection.isEmpty() || collection == QLatin1String("/")) {
        if (error)
            *error = QStringLiteral("secret service: no default collection");
        return false;
    }

    // Asked before creating the item, so that a locked collection is reported as such and no
    // prompt is requested for it.
    QDBusMessage locked =
        QDBusMessage::createMethodCall(QLatin1String(kService), collection,
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    locked << QLatin1String(kCollectionInterface) << QStringLiteral("Locked");
    const QDBusMessage lockedReply = bus.call(locked, QDBus::Block, kCallTimeoutMs);
    if (failed(lockedReply, 1, error))
        return false;
    // Properties.Get wraps its result in a variant, so the value is unwrapped twice before it is a
    // bool.
    if (lockedReply.arguments().at(0).value<QDBusVariant>().variant().toBool()) {
        if (error)
            *error = QStringLiteral("secret service: the default collection is locked");
        return false;
    }

    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                      QStringLiteral("Norvo login protection key"));
    // These are the attributes readKey searches for; if the two differed, a stored key would not
    // be found again.
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                      QVariant::fromValue(keyAttributes()));
    DBusSecret secret;
    secret.session = QDBusObjectPath(m_session);
    secret.value = key;
    secret.contentType = QStringLiteral("application/octet-stream");
    QDBusMessage create = methodCall(collection, kCollectionInterface, "CreateItem");
    // The final true asks the service to replace an item with the same attributes. Without it a
    // second store could leave two items, and readKey takes whichever is listed first.
    create << properties << QVariant::fromValue(secret) << true;
    const QDBusMessage reply = bus.call(create, QDBus::Block, kCallTimeoutMs);
    if (failed(reply, 2, error))
        return false;
    // Argument 0 is the new item's path; argument 1 is a prompt path, where "/" means that the
    // item was created without one.
    const QString prompt = reply.arguments().at(1).value<QDBusObjectPath>().path();
    if (!prompt.isEmpty() && prompt != QLatin1String("/")) {
        // The prompt is left alone: nothing is stored until somebody answers it.
        if (error)
            *error = QStringLiteral("secret service: storing needs a prompt");
        return false;
    }
    return true;
}

} // namespace platform
