// How the process's allocator keeps memory it was given back.
#pragma once

namespace vc {

// Lets the allocator keep freed memory for the next request instead of giving it back
// to the system at once: blocks below 32 MiB come from the heap, and up to 64 MiB free
// at its top stay there. With the defaults, each connect or tools refresh took its file
// texts and parse trees from fresh pages and returned them after, and touching fresh
// memory costs more than the work on it where page faults are slow (a virtual machine).
// Larger blocks (the update archive) still come from and go back to the system.
// Call first thing, before any thread starts.
void keep_freed_memory();

}  // namespace vc
