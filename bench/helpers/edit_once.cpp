// One configuration change as a whole process: read a file, set one value at a key path
// through the document layer the engine uses, render, write the result. Run cold by
// bench/cold_edit.py against the peers doing the same.
//   edit_once <json|toml> <in> <out> <dotted.path> <string value>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: edit_once <json|toml> <in> <out> <dotted.path> <value>\n");
    return 2;
  }
  const std::string kind = argv[1];
  const vc::ConfigFormat format = kind == "toml" ? vc::ConfigFormat::toml : vc::ConfigFormat::json;
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  vc::KeyPath path;
  std::string dotted = argv[4];
  for (std::size_t start = 0;;) {
    const std::size_t dot = dotted.find('.', start);
    path.push_back(dotted.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  auto document = vc::parse_document(format, content);
  if (!document) return 1;
  if (!vc::set_at_path(*document, path, vc::Json(argv[5]))) return 1;
  std::ofstream(argv[3], std::ios::binary) << vc::render_document(*document);
  return 0;
}
