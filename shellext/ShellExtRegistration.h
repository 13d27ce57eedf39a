#pragma once

// The extension's registry entries, in the classes hive:
//
//   CLSID\{97D8132B-D360-47C9-94D3-FB1FF1E67856}            (default) "Norvo Menu Shell Extension"
//   CLSID\{97D8132B-...}\InProcServer32                       (default) <the library's path>
//                                                             ThreadingModel "Apartment"
//   Directory\Background\shellex\ContextMenuHandlers\NorvoMenu (default) "{97D8132B-...}"
//
// Both calls stop at the first failure and return it as an HRESULT of a
// system status; what was written before a failure stays.

#include "platform/com/com.h"

#include <QString>

namespace shellext {

QString clsidText();
QString clsidKey();        // "CLSID\{...}"
QString inProcServerKey(); // "CLSID\{...}\InProcServer32"
QString menuHandlerKey();  // "Directory\Background\shellex\ContextMenuHandlers\NorvoMenu"
constexpr const char kServerName[] = "Norvo Menu Shell Extension";
constexpr const char kThreadingModel[] = "Apartment";

// Writes the entries for the library at `modulePath`; an empty path gives
// the error of a module that cannot be found.
platform::HRESULT registerServer(const QString &modulePath);
// Deletes the handler key and then the class key; 0x80070002 (not found)
// when the handler key is missing, and then nothing is deleted.
platform::HRESULT unregisterServer();

} // namespace shellext
