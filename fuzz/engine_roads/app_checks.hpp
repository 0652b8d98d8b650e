// What an application step may do, and the checks after it. Before the step the oracle
// notes what the step may touch (its reach); after it, it compares the home with the
// scan before and with what the user expects, and learns what the step did.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "engine_roads/app_steps.hpp"
#include "engine_roads/findings.hpp"
#include "engine_roads/model.hpp"

namespace vc::roads {

struct Reach {
  std::vector<std::size_t> tools;
  std::vector<std::filesystem::path> current;  // where the tools' files lead now
  std::vector<std::filesystem::path> targets;  // real files the step may write, make or delete
  std::vector<std::filesystem::path> temp_folders;  // where its temporary files may come and go
  std::vector<std::filesystem::path> new_folders;   // folders a connect may make on the way
  std::set<std::string> tags;
};

// Notes the reach of an application step and makes views of the files it may write.
Reach reach_of(Model& model, const Step& step);

// The checks after an application step, and what the oracle learns from it. The first
// finding is returned, counting or not: a run stops at its first finding.
std::optional<Finding> check_app_step(Model& model, const Step& step, std::size_t number, const Reach& reach,
                                      const Scan& before, const AppResult& result);

// Whether a file name is of the kind the application's temporary files have.
bool temporary_name(const std::string& name);

}  // namespace vc::roads
