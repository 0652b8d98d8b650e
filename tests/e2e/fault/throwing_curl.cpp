// Fault injection for the crash test, loaded with LD_PRELOAD into the test executable:
// the first HTTP exchange throws, so an exception escapes a worker task and the process
// takes its fatal road, exactly as a real broken invariant would.
#include <curl/curl.h>

#include <stdexcept>

extern "C" CURLcode curl_easy_perform(CURL*) { throw std::runtime_error("injected fault"); }
