#include <cstdio>
#include <string_view>

#include "lib/release_info.hpp"
#include "lib/run_app.hpp"

int main(int argc, char** argv) {
  // Answered before anything of the application starts; any other arguments start it
  // as always.
  if (argc == 2 && std::string_view(argv[1]) == vc::kReleaseInfoFlag) {
    const std::string text = vc::release_info_text();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
  }
  vc::run_app();
}
