#pragma once

// Lists of 32-bit record ids as they travel between threads: results and
// sorted orders are handed over as shared pointers, never copied.

#include <cstdint>
#include <memory>
#include <vector>

#include <QMetaType>

using FileIdList = std::vector<uint32_t>;
using FileIdListPtr = std::shared_ptr<FileIdList>;

Q_DECLARE_METATYPE(FileIdListPtr)
