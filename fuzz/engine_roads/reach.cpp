/*
 * Gathers, tool by tool, the places a step may touch: first where the tool's files lead now, then
 * the paths written at earlier connects, then views still dirty. It also changes the model, making
 * views and adding road tags to the tool's state. Links are resolved on the disk but entries
 * looked up in model.scan, so the two must agree when it is called.
 */
#include "engine_roads/reach.hpp"

#include "engine_roads/lists.hpp"
#include "engine_roads/resolve.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

Reach reach_of(Model& model, const Step& step) {
  Reach reach;
  if (step.op == Op::connect || step.op == Op::update_models || step.op == Op::restore)
    reach.tools = {step.tool};
  else
    for (std::size_t t = 0; t < kToolCount; ++t) reach.tools.push_back(t);
  for (auto t : reach.tools) {
    auto& state = model.tools[t];
    const auto files = tool_files(model.home, model.overrides, t);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const Resolved r = resolve(files[i].path);
      add_once(reach.current, r.real);
      add_once(reach.targets, r.real);
      add_once(reach.temp_folders, r.real.parent_path());
      if (r.dangling) state.roads.insert("link-away");
      const Entry* e = find_entry(model.scan, r.real);
      // A folder or FIFO in the file's place, or a dangling link, gets no view.
      if (file_or_nothing(e) && !r.dangling) {
        FileView& view = view_at(model, r.real, t, i, files[i].format);
        // Frozen while the view is dirty, because the "repointed" test below needs to know how the
        // file was reached earlier.
        if (!view.dirty) view.linked = r.through_link;
      }
      // Climbs from the file's folder until one exists or the home is met. For ~/a/b/c.json with
      // only ~/a present, ~/a/b is added.
      if (connects(step.op))
        for (fs::path f = r.real.parent_path(); path_under(f, model.home) && f != model.home && !find_entry(model.scan, f);
             f = f.parent_path())
          add_once(reach.new_folders, f);
    }
    for (const auto& p : state.written_paths) {
      const Resolved r = resolve(p);
      add_once(reach.targets, r.real);
      add_once(reach.temp_folders, r.real.parent_path());
      if (r.dangling) state.roads.insert("link-away");
    }
    // Needs `current` and the "link-away" tag from the loops above: a file once reached through a
    // link that nothing leads to now means the link points elsewhere.
    for (const auto& view : model.views) {
      if (view.tool != t || !view.dirty) continue;
      add_once(reach.targets, view.real);
      add_once(reach.temp_folders, view.real.parent_path());
      if (view.linked && !listed(reach.current, view.real) && !state.roads.contains("link-away"))
        state.roads.insert("repointed");
    }
    reach.roads[t] = state.roads;
  }
  return reach;
}

}  // namespace vc::roads
