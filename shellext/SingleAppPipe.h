#pragma once

// The client side of the programs' single-instance channel: the socket name
// of a program from its app id (computed as the programs compute it) and the
// delivery of one message without holding the caller for more than
// kSendTimeoutMs.
//
// Channel: a local stream socket named SingleAppPipeName(app id) in the
// user's private runtime folder; a frame of a 4-byte big-endian byte count
// and the message's UTF-8 bytes. The server answers "ack", which is not
// waited for: a frame written in full counts as delivered. Nothing is sent
// to a server that runs as another user.
//
// A send runs on a thread of its own that shares a reference-counted
// context with the caller, so either may finish first; while it runs it
// holds a module lock, so the library is not unloaded under it.

#include <QByteArray>
#include <QString>

#include <memory>

namespace shellext {

constexpr int kSendTimeoutMs = 1500;  // longest wait of the caller
constexpr int kPipeWaitMs = 500;      // wait for a free server, per try
constexpr int kRetryPauseMs = 50;     // pause between the two tries
constexpr int kWriteTimeoutMs = 1500; // longest write of one try

// "qtsingleapp-" + the first 6 UTF-16 units of the id + "-" + CRC-16/X-25 of
// its UTF-8 bytes in lower-case hex (no leading zeros) + "-" + the session
// id in lower-case hex. Empty for an empty id.
QString SingleAppPipeName(const QString &appId);
// The socket's path in the user's private runtime folder; empty when the
// id is empty or there is no such folder.
QString singleAppPipePath(const QString &appId);

// CRC-16/X-25 (register 0xFFFF, reflected polynomial 0x1021,
// final XOR 0xFFFF): 0x906E for "123456789".
quint16 crc16X25(const QByteArray &bytes);

// The UTF-8 bytes of `text`, no terminating null.
QByteArray ToUtf8(const QString &text);
// The 4-byte big-endian length followed by ToUtf8(message).
QByteArray messageFrame(const QString &message);

// True when the whole frame was written to the program's socket within
// kSendTimeoutMs; false at once when no server listens there.
bool SendSingleAppMessage(const QString &appId, const QString &message);

// What the caller and the sending thread share.
struct PipeSendContext;
// Writes the context's frame (at most two tries); true when all of it went.
bool WritePipeMessage(PipeSendContext *context);
// The sending thread's body: 0 on success, 1 on failure or a null context.
int PipeSendWorkItem(const std::shared_ptr<PipeSendContext> &context);

// Sends still running (also those whose caller gave up waiting).
int runningPipeSends();

} // namespace shellext
