// A plan says which settings we want in which of a tool's files. Planning reads at
// most one existing file, never writes, and never fails.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/doc/config_format.hpp"
#include "core/doc/document.hpp"
#include "core/doc/key_path.hpp"

namespace vc {

struct ConfigEdit {
  KeyPath path;
  std::optional<Json> value;  // none: remove the key
  bool operator==(const ConfigEdit&) const = default;
};

inline ConfigEdit set_key(KeyPath path, Json value) { return {std::move(path), std::move(value)}; }
inline ConfigEdit remove_key(KeyPath path) { return {std::move(path), std::nullopt}; }

// What a plan read of the file itself to build its edits (a list it extends): the
// bytes, none when the file could not be read. Whoever applies the plan must find the
// same bytes, or the edits would overwrite what changed in between.
struct PlanBasis {
  std::optional<std::string> bytes;
  bool operator==(const PlanBasis&) const = default;
};

// Edits are applied in order; no two edits of a file target the same path.
struct FilePlan {
  std::filesystem::path path;
  ConfigFormat format = ConfigFormat::json;
  std::vector<ConfigEdit> edits;
  std::optional<PlanBasis> basis;  // none: the plan did not read the file, or is never applied
  // Plans are equal when they make the same edits; the basis is the applier's check.
  bool operator==(const FilePlan& other) const {
    return path == other.path && format == other.format && edits == other.edits;
  }
};

// A file as a plan reads it: the document (null when the file cannot be read or parsed)
// and the basis the plan's applier must find.
struct PlanRead {
  const Document* document = nullptr;
  std::shared_ptr<const Document> owned;  // the document, when this read parsed it
  std::optional<PlanBasis> basis;         // none when nobody applies the plan
};

// Where a plan reads the file it extends. A caller that has read and parsed the file
// already hands in its own reads, so the file is read once: the status computation,
// whose plan is compared with the very bytes it read and never applied.
using PlanReader = std::function<PlanRead(const std::filesystem::path&, ConfigFormat)>;

// Reads and parses the file from the disk, with its bytes as the basis.
PlanRead read_for_plan(const std::filesystem::path& path, ConfigFormat format);

// What every tool's plan is made from.
struct PlanInput {
  std::string model;                // the chosen model id
  std::vector<std::string> usable;  // the tool's usable ids, in their order
  std::string key;                  // the stored service key
  std::string base;                 // the service's request origin, used as stored
};

inline std::string v1_base(const PlanInput& in) { return in.base + "/v1"; }

std::vector<FilePlan> single_file_plan(std::filesystem::path path, ConfigFormat format,
                                       std::vector<ConfigEdit> edits);

// model, then every usable id (model may come again).
std::vector<std::string> model_then_usable(const std::string& model, const std::vector<std::string>& usable);

// Drops, in place and keeping order, every element whose "id" is a string equal to one of
// ids; elements without a string "id" stay. Anything but an array is left alone.
void remove_entries_by_id(Json& list, const std::vector<std::string>& ids);

}  // namespace vc
