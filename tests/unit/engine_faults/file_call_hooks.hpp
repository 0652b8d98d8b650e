// Hooks on the file calls of this test program: a test can act (as a third program
// would) at the moment the application opens a file or flushes a temporary file. The
// calls themselves go on to the system unchanged.
#pragma once

#include <filesystem>
#include <functional>

namespace vc::test {

// Called with the path of the file being opened for reading, before it is opened.
void on_open_for_read(std::function<void(const std::filesystem::path&)> hook);
// Called with the path of a temporary file just before it is flushed.
void on_temp_sync(std::function<void(const std::filesystem::path&)> hook);
void clear_file_call_hooks();

}  // namespace vc::test
