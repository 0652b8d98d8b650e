#include "e2e/sanitizer_reports.hpp"

#include <signal.h>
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
  // JavaScriptCore's collector thread stops the main thread with a signal (SIGUSR1) and
  // waits for its handler. ThreadSanitizer holds such a signal back until the thread
  // next enters its runtime, and a main thread parked in pthread_cond_wait waiting for
  // that same collector never does: the window hangs (seen with gdb, main thread in
  // Heap::acquireAccessSlow, collector in Thread::suspend). ThreadSanitizer hands the
  // signals a fault raises (SIGSYS among them) to the handler at once, so JavaScriptCore
  // is given SIGSYS, which nothing in the application raises. Collecting on the thread
  // that allocates makes such stops rarer still.
  env["JSC_SIGNAL_FOR_GC"] = std::to_string(SIGSYS);
  env["JSC_useConcurrentGC"] = "false";
#endif
}

}  // namespace vc::e2e
