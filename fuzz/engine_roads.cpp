// The application, its user, the tools and the file system, played in random order on a
// throw-away home: each input is a world and up to forty steps (connect, restore, key
// changes, edits in the tools' own formats, tools rewriting their files, links, moves,
// crashes), and an oracle apart from the engine checks after each of the application's
// steps that the home is what the user expects. A finding aborts with its check, tool,
// file and step; VC_ROADS_IGNORE and VC_ROADS_ONLY leave classes of finding out.
//
// To read an input as steps: VC_ROADS_STEPS=1 fuzz_engine_roads FILE (or -print_steps=1).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_roads/simulation.hpp"

namespace {

bool g_print_steps = false;

}  // namespace

// Every input parses, edits and renders the tools' files again and again; with the
// default quarantine of 256 MB every allocation lands on a fresh page, and filling each
// new block costs as much again. A 16 MB quarantine still holds what a step freed, so a
// use after free within a step is caught. ASAN_OPTIONS in the environment still wins.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:max_malloc_fill_size=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* env = std::getenv("VC_ROADS_STEPS");
  g_print_steps = env && *env && std::strcmp(env, "0") != 0;
  for (int i = 1; i < *argc; ++i)
    if (std::strcmp((*argv)[i], "-print_steps=1") == 0) g_print_steps = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vc::roads;
  const Script script = decode_script(data, size);
  const RunResult run = run_script(script, RunOptions{g_print_steps});
  if (!run.finding) return 0;
  if (!finding_counts(*run.finding)) {
    if (g_print_steps) std::fprintf(stderr, "left out: %s\n", finding_text(*run.finding).c_str());
    return 0;
  }
  std::fprintf(stderr, "\n==engine_roads== FINDING %s\n", finding_text(*run.finding).c_str());
  if (!g_print_steps)
    for (const auto& line : run.steps) std::fprintf(stderr, "  %s\n", line.c_str());
  std::fflush(stderr);
  std::abort();
}
