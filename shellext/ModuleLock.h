#pragma once

// The module lock count of the extension library: +1 for every live class
// factory and extension object, for every LockServer(true) not yet undone
// and for every message send still running. The host may unload the
// library only while it is 0 (DllCanUnloadNow). Changed atomically from any
// thread; read without a lock.

namespace shellext {

void lockModule();
void unlockModule();
long moduleLockCount();

} // namespace shellext
