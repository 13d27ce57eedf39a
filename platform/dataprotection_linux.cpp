/*
 * Seals and opens small blobs with AES-256-GCM under a 32-byte key that comes from the secret
 * service or from a key file. Protecting tries the service first and falls back to the file, then
 * records the store it used as one byte of the blob's header. Unprotecting reads that byte and
 * asks just that store, without ever making a key. The protect and unprotect calls and the two
 * setters take g_mutex; the helpers that reach settings or keys take no lock themselves and rely
 * on the caller holding it.
 */
#include "dataprotection.h"

#include "platform/base/atomicfile.h"
#include "platform/base/userfolders.h"
#include "secretservice_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace platform {

namespace {

const char kMagic[] = "NVP1";
// Leaves out the terminating null of kMagic, which is not part of a blob.
const int kMagicSize = 4;
const int kKeySize = 32;
const int kNonceSize = 12;
const int kTagSize = 16;
// 4 + 1 + 12 = 17 bytes. With the 16-byte tag a blob is 33 bytes longer than its data: 10 bytes of
// data make a blob of 43.
const int kHeaderSize = kMagicSize + 1 + kNonceSize;
// Both letters are stored in blobs, so changing one makes the blobs already written with it
// unreadable.
const char kStoreSecretService = 's';
const char kStoreKeyFile = 'f';

QMutex g_mutex; // guards the settings below and every key store access
bool g_secretServiceAllowed = true;
QString g_busAddress;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString configHome()
{
    return baseFolder(BaseFolder::ConfigHome);
}

QString keyFolder()
{
    return configHome() + QStringLiteral("/norvo/private");
}

// Why the entry at `path` may not hold our key; empty when it may.
QString entryProblem(const QByteArray &path, bool folder, struct stat *st)
{
    // lstat looks at the entry itself, so a symbolic link is refused by the type check below even
    // when its target would pass.
    if (::lstat(path.constData(), st) != 0)
        return QStringLiteral("%1: %2").arg(QFile::decodeName(path), qt_error_string(errno));
    if (folder ? !S_ISDIR(st->st_mode) : !S_ISREG(st->st_mode))
        return QStringLiteral("%1 is not a %2")
            .arg(QFile::decodeName(path), folder ? QStringLiteral("folder") : QStringLiteral("file"));
    if (st->st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(QFile::decodeName(path));
    // A single permission bit for group or others is enough to refuse: 0640 & 0077 leaves 0040,
    // while 0600 leaves 0.
    if ((st->st_mode & 0077) != 0)
        return QStringLiteral("%1 is open to other users").arg(QFile::decodeName(path));
    return QString();
}

// The private folder, made (mode 0700) when missing; empty on failure.
bool ensureKeyFolder(QString *error)
{
    const QString folder = keyFolder();
    // Makes the parents with default permissions; only the last folder is private. The result can
    // be ignored because mkdir fails, with a message, when the parent is still missing.
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray native = QFile::encodeName(folder);
    // The mode is given at creation, so the folder is never open to others in between. One that
    // exists already is not changed, only checked below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(folder, qt_error_string(errno)));
        return false;
    }
    struct stat st;
    const QString problem = entryProblem(native, true, &st);
    if (!problem.isEmpty()) {
        setError(error, problem);
        return false;
    }
    return true;
}

// Reads the key file. *missing tells a file that is not there from one
// that is refused.
bool readKeyFile(QByteArray *key, bool *missing, QString *error)
{
    *missing = false;
    const QByteArray path = QFile::encodeName(userDataKeyFilePath());
    struct stat st;
    // Only ENOENT counts as missing, which is what lets storeKey create a key. Other failures go
    // on to entryProblem, which repeats the lstat and reports them.
    if (::lstat(path.constData(), &st) != 0 && errno == ENOENT) {
        *missing = true;
        setError(error, QStringLiteral("no key file"));
        return false;
    }
    const QByteArray folder = QFile::encodeName(keyFolder());
    struct stat folderStat;
    QString problem = entryProblem(folder, true, &folderStat);
    if (problem.isEmpty())
        problem = entryProblem(path, false, &st);
    if (problem.isEmpty() && st.st_size != kKeySize)
        problem = QStringLiteral("%1 has the wrong size").arg(QFile::decodeName(path));
    if (!problem.isEmpty()) {
        setError(error, problem);
        return false;
    }
    // O_NOFOLLOW makes the open fail if a symbolic link has taken the file's place since the check
    // above.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        setError(error, QStringLiteral("%1: %2").arg(QFile::decodeName(path), qt_error_string(errno)));
        return false;
    }
    char buffer[kKeySize];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    if (n != kKeySize) {
        setError(error, QStringLiteral("%1 cannot be read").arg(QFile::decodeName(path)));
        return false;
    }
    *key = QByteArray(buffer, kKeySize);
    return true;
}

// Empty when the generator fails; callers test for that, so `count` must be above zero.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        return QByteArray();
    return bytes;
}

// Hands the key out only after the file is committed, so nothing is sealed under a key that was
// not saved.
bool createKeyFile(QByteArray *key, QString *error)
{
    if (!ensureKeyFolder(error))
        return false;
    const QByteArray fresh = randomBytes(kKeySize);
    if (fresh.isEmpty()) {
        setError(error, QStringLiteral("no random bytes"));
        return false;
    }
    AtomicFileWriter writer(userDataKeyFilePath());
    writer.setOwnerOnly(true);
    if (!(writer.open() && writer.write(fresh.constData(), fresh.size()) && writer.commit())) {
        setError(error, writer.errorString());
        return false;
    }
    *key = fresh;
    return true;
}

// Null when the service is switched off. A new object is made for each request, so a changed bus
// address counts from the next one.
std::unique_ptr<SecretServiceKeyStore> secretService()
{
    if (!g_secretServiceAllowed)
        return nullptr;
    return std::make_unique<SecretServiceKeyStore>(g_busAddress);
}

// The key of a store; `create` makes one when the store has none.
bool storeKey(char store, bool create, QByteArray *key, QString *error)
{
    if (store == kStoreSecretService) {
        std::unique_ptr<SecretServiceKeyStore> service = secretService();
        if (!service) {
            setError(error, QStringLiteral("secret service: not used"));
            return false;
        }
        // A stored key of another size is treated like no key: with `create` a fresh one is
        // stored, without it the call fails.
        if (service->readKey(key, error) && key->size() == kKeySize)
            return true;
        if (!create || !service->isRunning())
            return false;
        const QByteArray fresh = randomBytes(kKeySize);
        if (fresh.isEmpty() || !service->storeKey(fresh, error))
            return false;
        *key = fresh;
        return true;
    }
    bool missing = false;
    if (readKeyFile(key, &missing, error))
        return true;
    // Creates a key only when the file is absent. Replacing a refused file would lose the key that
    // existing blobs need.
    return create && missing && createKeyFile(key, error);
}

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Builds header + cipher + tag. The header goes in as additional data: it stays readable but is
// covered by the tag, so a changed store byte or nonce makes open() fail. `out` is written only on
// success.
bool seal(const QByteArray &key, const QByteArray &header, const QByteArray &nonce, const QByteArray &plain,
          QByteArray *out)
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    auto *cipherData = reinterpret_cast<unsigned char *>(cipher.data());
    // The cipher is chosen first without key or nonce, because the nonce length has to be set
    // before the nonce itself is passed. With empty data `len` still holds the 17 header bytes,
    // hence the offset 0 for the final call.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(header), header.size()) != 1
        || (!plain.isEmpty() && EVP_EncryptUpdate(ctx.get(), cipherData, &len, bytes(plain), plain.size()) != 1)
        || EVP_EncryptFinal_ex(ctx.get(), cipherData + (plain.isEmpty() ? 0 : len), &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return false;
    *out = header + cipher + tag;
    return true;
}

// Reverses seal(). The caller must have checked that the blob holds at least header and tag, or
// the cipher length would come out negative.
bool open(const QByteArray &key, const QByteArray &blob, QByteArray *plain)
{
    const QByteArray header = blob.left(kHeaderSize);
    const QByteArray nonce = header.mid(kMagicSize + 1);
    const QByteArray cipher = blob.mid(kHeaderSize, blob.size() - kHeaderSize - kTagSize);
    QByteArray tag = blob.right(kTagSize);
    QByteArray out(cipher.size(), Qt::Uninitialized);
    auto *outData = reinterpret_cast<unsigned char *>(out.data());
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // The final call compares the tag, so the tag must be set before it. Until it succeeds the
    // decrypted bytes are unverified and stay in `out`.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(header), header.size()) != 1
        || (!cipher.isEmpty() && EVP_DecryptUpdate(ctx.get(), outData, &len, bytes(cipher), cipher.size()) != 1)
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), outData + (cipher.isEmpty() ? 0 : len), &len) != 1)
        return false;
    *plain = out;
    return true;
}

} // namespace

QString userDataKeyFilePath()
{
    return keyFolder() + QStringLiteral("/data.key");
}

void setSecretServiceAllowed(bool allowed)
{
    QMutexLocker locker(&g_mutex);
    g_secretServiceAllowed = allowed;
}

void setSecretServiceBusAddressForTesting(const QString &address)
{
    QMutexLocker locker(&g_mutex);
    g_busAddress = address;
}

bool protectForCurrentUser(const QByteArray &plain, QByteArray *blob, QString *error)
{
    QMutexLocker locker(&g_mutex);
    QByteArray key;
    char store = kStoreSecretService;
    QString serviceError;
    // The service's own error is dropped, since the key file may still do; the caller sees only
    // the file's error.
    if (!storeKey(store, true, &key, &serviceError)) {
        store = kStoreKeyFile;
        if (!storeKey(store, true, &key, error))
            return false;
    }
    // A new nonce for every blob: GCM loses its protection when a nonce repeats under the same
    // key.
    const QByteArray nonce = randomBytes(kNonceSize);
    if (nonce.isEmpty()) {
        setError(error, QStringLiteral("no random bytes"));
        return false;
    }
    const QByteArray header = QByteArray(kMagic, kMagicSize) + store + nonce;
    if (!seal(key, header, nonce, plain, blob)) {
        setError(error, QStringLiteral("encryption failed"));
        return false;
    }
    return true;
}

bool unprotectForCurrentUser(const QByteArray &blob, QByteArray *plain, QString *error)
{
    // The shortest blob is 33 bytes, sealed from empty data. These format checks use no shared
    // state and so run before the lock.
    if (blob.size() < kHeaderSize + kTagSize || !blob.startsWith(QByteArray(kMagic, kMagicSize))) {
        setError(error, QStringLiteral("not a protected blob"));
        return false;
    }
    const char store = blob.at(kMagicSize);
    if (store != kStoreSecretService && store != kStoreKeyFile) {
        setError(error, QStringLiteral("unknown key store"));
        return false;
    }
    QMutexLocker locker(&g_mutex);
    QByteArray key;
    // `create` is false because a new key could not open an old blob.
    if (!storeKey(store, false, &key, error))
        return false;
    if (!open(key, blob, plain)) {
        setError(error, QStringLiteral("the blob does not open with this user's key"));
        return false;
    }
    return true;
}

} // namespace platform
