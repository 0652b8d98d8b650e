// The user at work on a tool's file: it is opened as the tool finds it, changed in the
// editor and saved in place, and the change is told to the file's view.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_roads/model.hpp"

namespace vc::roads {

// A file of the tool as the user opens it.
struct Opened {
  std::size_t tool = 0;
  std::size_t file = 0;
  ConfigFormat format = ConfigFormat::json;
  std::filesystem::path real;
  std::string bytes;
  Json value;
};

// The tool's file (`file` taken modulo their count), when it is a file the user can
// save and its value reads.
std::optional<Opened> open_file(Model& model, std::size_t tool, std::size_t file);

// Saves the change and tells the file's view; returns what was done, or the empty text
// when nothing changed. A file the application wrote since its last restore gets the
// change told (`on_view`): its own value is not on disk; any other file's view is
// simply what the user now has.
std::string changed(Model& model, const Opened& o, const std::string& bytes, const std::function<void(FileView&)>& on_view,
                    std::vector<Mark> marks, const std::string& what);

// The indentation and line end the file has, for a rewrite that keeps its look.
Style look_of(const std::string& text);

}  // namespace vc::roads
