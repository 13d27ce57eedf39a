#pragma once

// Result codes of the to-do files and of the sync task (sigSyncFinished);
// 0 is success. The to-do card turns them into messages.

namespace todoerror {

constexpr int kTransport = -101;    // a request did not complete with HTTP status 200
constexpr int kNotJson = -102;      // a reply, the document inside the fetch reply, the text
                                    // to upload or a file is not valid JSON
constexpr int kServerCode = -103;   // the server answered with a "code" other than 0
                                    // (for the fetch: or without "data")
constexpr int kEmptyFile = -104;    // a document file holds no text
constexpr int kEncryption = -105;   // encrypting the upload body produced nothing
constexpr int kFileAccess = -106;   // a document file cannot be read, or cannot be written
constexpr int kNoAccount = -107;    // a cloud request was attempted without an account
constexpr int kUserConflict = -108; // the server's copy names another account (or none):
                                    // the local document was kept, nothing was uploaded
constexpr int kDamaged = -109;      // a document file is damaged: what could be read was
                                    // read and the file was kept as "<name>.broken"
                                    // (or "<name>.<n>.broken" beside earlier copies)
constexpr int kTooLarge = -110;     // the document is larger than a document file may be
                                    // (kTodoDocumentMaxBytes): the file keeps its last version

} // namespace todoerror
