// Large buffers that fill once: backed by huge pages where the system allows it.
#pragma once

#include <cstddef>

namespace vc {

// Asks the system to back the whole pages inside [data, data + size) with huge pages
// (2 MiB on x86-64) when they are first touched: filling 100 MB then takes about fifty
// page faults instead of tens of thousands. Only advice: where the system refuses it
// (huge pages off, too little memory in one piece), the pages stay ordinary.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace vc
