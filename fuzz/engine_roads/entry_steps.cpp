/*
 * Plays the changes that a user or the tool itself makes to lists holding the application's
 * entries: renaming, doubling, moving, adding and dropping one. run_entry_step picks the edit, and
 * entries finds a list that is there and not empty, chosen by the step's byte a, while byte b
 * chooses the entry or its new name. The edit is made on a copy, turned into text and read back
 * before it goes to changed, together with a callback that brings the FileView in line. An empty
 * string is returned when the step finds nothing it can do.
 */
#include "engine_roads/entry_steps.hpp"

#include "core/doc/json_equality.hpp"
#include "engine_roads/text_edits.hpp"
#include "engine_roads/user_edit.hpp"

namespace vc::roads {

namespace {

const Json* at(const Json& value, const ValuePath& path) { return find_value(value, path); }

// Lists and tables the application writes whole, beside the tool's own entries.
struct EntriesAt {
  std::size_t file;
  ValuePath path;
};

// Each place is a file number of the tool and a path inside that file. Tools without such lists
// get no places, so their entry steps do nothing.
std::vector<EntriesAt> entry_places(std::size_t tool) {
  switch (tool) {
    case 2: return {{0, ValuePath{"provider"}}, {0, ValuePath{"provider", brand_key(), "models"}}};
    case 3: return {{2, value_path({"entries"})}, {1, value_path({"inferenceModels"})}};
    case 4: return {{0, value_path({"models"})}, {0, value_path({"providers"})}};
    case 6: return {{0, value_path({"models"})}, {0, value_path({"availableModels"})}};
    default: return {};
  }
}

// The entries present, with the file they are in.
struct Entries {
  Opened file;
  ValuePath path;
  // Points into this struct's own `file.value`, so a copy of the struct would still point into the
  // first one.
  const Json* list = nullptr;
};

std::optional<Entries> entries(Model& model, const Step& s, bool arrays_only) {
  auto places = entry_places(s.tool);
  std::vector<Entries> found;
  for (const auto& place : places) {
    auto o = open_file(model, s.tool, place.file);
    // The path belongs to one file, so an opened file with another number is passed over.
    if (!o || o->file != place.file) continue;
    const Json* list = at(o->value, place.path);
    // Empty lists are left out, which is what lets the callers take a remainder by the list's size
    // without dividing by zero.
    if (!list || !(list->is_array() || (!arrays_only && list->is_object())) || list->empty()) continue;
    found.push_back({std::move(*o), place.path, nullptr});
  }
  if (found.empty()) return std::nullopt;
  // The choice is among the lists found, not among all places: with a = 5 and two lists the second
  // is taken, and with one list any byte leads to it.
  Entries e = std::move(found[s.a % found.size()]);
  e.list = at(e.file.value, e.path);
  return e;
}

// The tool rewrites its file with the list changed (WorkBuddy's and Claude Desktop's
// own screens do): comments go, the look stays.
std::string rewritten_with(Model& model, Entries& e, Json list, const std::function<void(FileView&)>& on_view,
                           const std::string& what) {
  Json want = e.file.value;
  put_value(want, e.path, std::move(list));
  int unused = 0;
  const std::string text = write_file(e.file.format, want, look_of(e.file.bytes), [](const std::string&) { return false; }, unused).text;
  // The text must read back as the wanted value. If it does not, the step ends here and the file
  // keeps its old bytes.
  if (!first_reading_as(e.file.format, {text}, want)) return {};
  return changed(model, e.file, text, [&](FileView& v) {
    on_view(v);
    v.marks.clear();
  }, {}, what);
}

// Every entry inside a value of ours (our provider's model table) is ours.
bool ours_entry(const ValuePath& path, const Json& list, std::size_t i, const std::string& name) {
  for (const auto& seg : path)
    if (const auto* n = std::get_if<std::string>(&seg); n && *n == brand_key()) return true;
  // In a table the name decides whose entry it is, in an array the entry's own content does.
  return list.is_object() ? is_our_entry(Json(), name) : is_our_entry(list[i], "");
}

std::string entry_rename(Model& model, const Step& s) {
  auto e = entries(model, s, false);
  if (!e) return {};
  const Json& list = *e->list;
  std::vector<std::size_t> ours;
  std::vector<std::string> names;
  std::size_t i = 0;
  for (auto it = list.begin(); it != list.end(); ++it, ++i) {
    const std::string name = list.is_object() ? it.key() : std::string();
    if (ours_entry(e->path, list, i, name)) {
      ours.push_back(i);
      names.push_back(name);
    }
  }
  if (ours.empty()) return {};
  // The remainder runs over our entries only: with b = 9 and two of them, the second is picked and
  // n is "2".
  const std::size_t pick = s.b % ours.size();
  const std::string n = std::to_string(s.b % 7);
  // `want` is the value the file must have afterwards, and `texts` holds the candidate edits of
  // its bytes. A search in the text can hit the wrong place, so only a candidate that reads as
  // `want` is written.
  Json want = e->file.value;
  std::vector<std::string> texts;
  std::string what;
  if (list.is_object()) {
    // A table of ours under a name of the user's choosing.
    const std::string now = "relay" + n + (names[pick].starts_with(brand_key()) ? names[pick].substr(brand_key().size()) : "-" + names[pick]);
    // With n = "2", a name made of the brand key and "-x" becomes "relay2-x", and a name "m1"
    // without the brand key becomes "relay2-m1".
    Json renamed = Json::object();
    for (auto it = list.begin(); it != list.end(); ++it) renamed[it.key() == names[pick] ? now : it.key()] = it.value();
    put_value(want, e->path, renamed);
    texts = with_key_renamed(e->file.format, e->file.bytes, names[pick], now);
    what = "renames our " + names[pick] + " to " + now;
  } else if (list[ours[pick]].is_object() && list[ours[pick]].contains("name")) {
    const Json old = list[ours[pick]]["name"];
    const Json now = "Relay " + n + " (mine)";
    ValuePath path = e->path;
    path.emplace_back(ours[pick]);
    path.emplace_back(std::string("name"));
    put_value(want, path, now);
    texts = with_value_replaced(e->file.format, e->file.bytes, "name", old, now);
    what = "renames our entry " + old.dump() + " to " + now.dump();
  } else if (list[ours[pick]].is_string()) {
    const Json old = list[ours[pick]];
    const Json now = old.get<std::string>() + "-mine";
    ValuePath path = e->path;
    path.emplace_back(ours[pick]);
    put_value(want, path, now);
    // Each candidate replaces one occurrence, so a string found twice gives two candidates. The
    // search includes the quotes, so "m1" is not found inside "m1-large".
    for (std::size_t at = e->file.bytes.find(old.dump()); at != std::string::npos; at = e->file.bytes.find(old.dump(), at + 1))
      texts.push_back(e->file.bytes.substr(0, at) + now.dump() + e->file.bytes.substr(at + old.dump().size()));
    what = "renames our entry " + old.dump() + " to " + now.dump();
  }
  auto text = first_reading_as(e->file.format, texts, want);
  if (!text) return {};
  const ValuePath path = e->path;
  return changed(model, e->file, *text, [&](FileView& v) { v.loose.push_back(path); }, {}, what);
}

std::string entry_duplicate(Model& model, const Step& s) {
  auto e = entries(model, s, true);
  if (!e || e->file.format != ConfigFormat::json) return {};
  Json list = *e->list;
  const std::size_t i = s.b % list.size();
  const Json copy = list[i];
  const bool ours = is_our_entry(copy, "");
  // The copy goes right behind its model: for A, B, C and b = 4, i is 1 and the list becomes A, B,
  // B, C.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, copy);
  const ValuePath path = e->path;
  return rewritten_with(model, *e, list, [&](FileView& v) {
    Json* mine = v.value ? const_cast<Json*>(find_value(*v.value, path)) : nullptr;
    // When the entry is ours, or the view has no such array, there is nothing to double in the
    // view, and the path goes to v.loose instead.
    if (ours || !mine || !mine->is_array()) {
      v.loose.push_back(path);
      return;
    }
    // Matched by value, because the view's list holds the user's entries and its positions can
    // differ from those in the file.
    for (std::size_t j = 0; j < mine->size(); ++j)
      if (json_equal((*mine)[j], copy)) {
        mine->insert(mine->begin() + static_cast<std::ptrdiff_t>(j) + 1, copy);
        // Leaving at once is needed: the next round would meet the copy just inserted and double
        // it again, without end.
        return;
      }
    v.loose.push_back(path);
  }, "duplicates entry " + std::to_string(i) + " of " + path_text(path));
}

std::string entry_reorder(Model& model, const Step& s) {
  auto e = entries(model, s, true);
  if (!e || e->file.format != ConfigFormat::json || e->list->size() < 2) return {};
  Json list = *e->list;
  const std::size_t from = s.b % list.size();
  // The quotient gives the second choice from the same byte. With three entries and b = 5, from is
  // 2 and to is 1, so A, B, C becomes A, C, B. After the erase, the largest possible `to` is the
  // end of the list, which is still a valid place to insert.
  const std::size_t to = (s.b / list.size()) % list.size();
  if (from == to) return {};
  Json moved = list[from];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), moved);
  const ValuePath path = e->path;
  return rewritten_with(model, *e, list, [&](FileView& v) {
    Json* mine = v.value ? const_cast<Json*>(find_value(*v.value, path)) : nullptr;
    if (!mine || !mine->is_array()) return;
    // The user's own entries in the order they now stand; where an entry of theirs is
    // not in the file (ours took its place) the order cannot be foreseen.
    Json order = Json::array();
    for (const auto& x : list)
      if (std::any_of(mine->begin(), mine->end(), [&](const Json& m) { return json_equal(m, x); })) order.push_back(x);
    // Equal sizes mean the new order can be taken over: a view of A, B and a file of B, ours, A
    // give B, A. If B is not in the file, only one entry is collected and the path goes to
    // v.unordered.
    if (order.size() == mine->size())
      *mine = std::move(order);
    else
      v.unordered.push_back(path);
  }, "moves entry " + std::to_string(from) + " of " + path_text(path) + " to " + std::to_string(to));
}

// The first element shows which shape the list uses: plain strings, objects with a url, or objects
// with an id and a name. Only five variants exist, so b = 1 and b = 6 give the same entry, and
// adding it twice makes a duplicate.
Json own_entry(const Json& list, std::uint8_t b) {
  const std::string n = std::to_string(b % 5);
  if (!list.empty() && list[0].is_string()) return "mine-llama-" + n;
  if (!list.empty() && list[0].is_object() && list[0].contains("url"))
    return {{"id", "mine-llama-" + n}, {"name", "Llama " + n + " (mine)"}, {"vendor", "Mine"},
            {"url", "http://localhost:8080/v1"}, {"apiKey", "sk-mine-llama"}, {"supportsToolCall", false}};
  return {{"id", "7a1d3c55-0000-4000-8000-00000000000" + n}, {"name", "Home gateway " + n}};
}

std::string entry_add(Model& model, const Step& s) {
  auto e = entries(model, s, true);
  if (!e || e->file.format != ConfigFormat::json) return {};
  Json list = *e->list;
  const Json entry = own_entry(list, s.b);
  list.push_back(entry);
  const ValuePath path = e->path;
  return rewritten_with(model, *e, list, [&](FileView& v) {
    // The entry must be in the view even if the user had no such file or list before, so both are
    // created when missing. Another kind of value at the path is left as it is.
    if (!v.value) v.value = Json::object();
    Json* mine = const_cast<Json*>(find_value(*v.value, path));
    if (mine && mine->is_array())
      mine->push_back(entry);
    else if (!mine)
      put_value(*v.value, path, Json::array({entry}));
  }, "adds its own entry to " + path_text(path));
}

std::string entry_drop(Model& model, const Step& s) {
  auto e = entries(model, s, true);
  if (!e || e->file.format != ConfigFormat::json) return {};
  Json list = *e->list;
  const std::size_t i = s.b % list.size();
  const Json gone = list[i];
  // Dropping the last entry leaves an empty array in the file, which entries then passes over in
  // later steps.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  const ValuePath path = e->path;
  return rewritten_with(model, *e, list, [&](FileView& v) {
    Json* mine = v.value ? const_cast<Json*>(find_value(*v.value, path)) : nullptr;
    if (!mine || !mine->is_array()) return;
    for (std::size_t j = 0; j < mine->size(); ++j)
      if (json_equal((*mine)[j], gone)) {
        mine->erase(mine->begin() + static_cast<std::ptrdiff_t>(j));
        // Only one match is removed, so an equal entry beside it stays in the view as it does in
        // the file. An entry that the view does not hold changes nothing there.
        return;
      }
  }, "drops entry " + std::to_string(i) + " of " + path_text(path));
}

}  // namespace

std::string run_entry_step(Model& model, const Step& step) {
  switch (step.op) {
    case Op::entry_rename: return entry_rename(model, step);
    case Op::entry_duplicate: return entry_duplicate(model, step);
    case Op::entry_reorder: return entry_reorder(model, step);
    case Op::entry_add: return entry_add(model, step);
    case Op::entry_drop: return entry_drop(model, step);
    default: return {};
  }
}

}  // namespace vc::roads
