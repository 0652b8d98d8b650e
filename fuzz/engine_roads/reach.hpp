// What an application step may touch, noted before it runs: the files its tools lead to
// now and led to when last written, the folders where its temporaries and a connect's
// new folders may appear, and the roads each tool has taken since its last restore.
#pragma once

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine_roads/model.hpp"
#include "engine_roads/script.hpp"

namespace vc::roads {

struct Reach {
  std::vector<std::size_t> tools;
  std::vector<std::filesystem::path> current;       // where the tools' files lead now
  std::vector<std::filesystem::path> targets;       // real files the step may write, make or delete
  std::vector<std::filesystem::path> temp_folders;  // where its temporary files may come and go
  std::vector<std::filesystem::path> new_folders;   // folders a connect may make on the way
  std::array<std::set<std::string>, kToolCount> roads;  // by tool: the tags of its findings
};

// Notes the reach of an application step and makes views of the files it may write.
Reach reach_of(Model& model, const Step& step);

}  // namespace vc::roads
