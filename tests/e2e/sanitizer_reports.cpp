#include "e2e/sanitizer_reports.hpp"

#include <unistd.h>

namespace vc::e2e {

const std::filesystem::path& sanitizer_report_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vc-e2e-sanitizers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    // Some tests run the program as another user; it must still be able to leave its
    // report here (a runtime that cannot open its report file ends the program). Sticky,
    // like /tmp: nobody removes another user's report.
    namespace fs = std::filesystem;
    fs::permissions(d, fs::perms::all | fs::perms::sticky_bit);
    return d;
  }();
  return dir;
}

void add_sanitizer_options(std::map<std::string, std::string>& env) {
  const std::string dir = sanitizer_report_dir().string();
  // Leaks are not looked for in the application: GTK and WebKit keep what they allocate
  // until the process ends. The fault library is preloaded before the runtime on purpose.
  env["ASAN_OPTIONS"] = "log_path=" + dir + "/asan:detect_leaks=0:verify_asan_link_order=0";
  env["UBSAN_OPTIONS"] = "log_path=" + dir + "/ubsan:print_stacktrace=1:halt_on_error=1";
  env["TSAN_OPTIONS"] = "log_path=" + dir + "/tsan:suppressions=" VC_SOURCE_DIR "/tests/tsan.supp";
#if defined(__SANITIZE_THREAD__)
  // JavaScriptCore's collector thread stops the main thread with a signal and waits for
  // its handler, which ThreadSanitizer may hold back: with a large script result (a
  // mebibyte pasted into the key field) the window's main thread then waits for the
  // collector forever. Collecting on the thread that allocates needs no such stop.
  env["JSC_useConcurrentGC"] = "false";
#endif
}

}  // namespace vc::e2e
