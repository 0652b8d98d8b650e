#include "engine_roads/user_steps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/doc/json_equality.hpp"
#include "engine_roads/file_values.hpp"
#include "engine_roads/resolve.hpp"
#include "engine_roads/service.hpp"
#include "engine_roads/text_edits.hpp"
#include "engine_roads/user_files.hpp"
#include "lib/model_cache.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

// A file of the tool as the user opens it.
struct Opened {
  std::size_t tool = 0;
  std::size_t file = 0;
  ConfigFormat format = ConfigFormat::json;
  fs::path real;
  std::string bytes;
  Json value;
};

std::optional<Opened> open_file(Model& model, std::size_t tool, std::size_t file) {
  const auto files = tool_files(model.home, model.overrides, tool);
  file %= files.size();
  Opened o{tool, file, files[file].format, resolve(files[file].path).real, {}, {}};
  auto bytes = scanned_bytes(model.scan, o.real);
  if (!bytes) return std::nullopt;
  struct stat st;
  // An editor cannot save a file without a write permission; the user leaves it be.
  if (::stat(o.real.c_str(), &st) != 0 || (st.st_mode & 0200) == 0) return std::nullopt;
  auto value = read_value(o.format, *bytes);
  if (!value) return std::nullopt;
  o.bytes = std::move(*bytes);
  o.value = std::move(*value);
  return o;
}

// The editor saves in place: the same file, its mode and its other names kept.
bool save_in_place(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

// Saves the change and tells the file's view. A file the application wrote since its
// last restore gets the change told (`on_view`): its own value is not on disk; any
// other file's view is simply what the user now has.
std::string changed(Model& model, const Opened& o, const std::string& bytes, const std::function<void(FileView&)>& on_view,
                    std::vector<Mark> marks, const std::string& what) {
  if (bytes == o.bytes || !save_in_place(o.real, bytes)) return {};
  FileView& view = view_at(model, o.real, o.tool, o.file, o.format);
  if (view.dirty) {
    on_view(view);
    view.exact.reset();
  } else {
    view_from_bytes(view, bytes);
  }
  for (auto& m : marks) view.marks.push_back(std::move(m));
  return home_text(model, o.real) + ": " + what;
}

const Json* at(const Json& value, const ValuePath& path) { return find_value(value, path); }

std::optional<Json> copy_at(const std::optional<Json>& value, const ValuePath& path) {
  if (!value) return std::nullopt;
  const Json* v = find_value(*value, path);
  return v ? std::optional<Json>(*v) : std::nullopt;
}

std::string last_name(const ValuePath& path) { return std::get<std::string>(path.back()); }

// The scalar values of ours in the tool's files, for the user to change.
std::vector<OurValue> scalars_present(Model& model, std::size_t tool, const std::function<bool(const OurValue&)>& keep) {
  std::vector<OurValue> list;
  for (const auto& ours : our_values(tool)) {
    if (ours.role == Role::entries || !keep(ours)) continue;
    auto o = open_file(model, tool, ours.file);
    if (!o || o->file != ours.file) continue;
    const Json* v = at(o->value, ours.path);
    if (v && v->is_string()) list.push_back(ours);
  }
  return list;
}

std::string own_name(ConfigFormat format, std::uint8_t pick) {
  static const char* names[] = {"mine_a", "mine_b", "mine_c"};
  std::string n = names[pick % 3];
  if (format == ConfigFormat::env) std::transform(n.begin(), n.end(), n.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  return n;
}

Json own_value(std::uint8_t pick) {
  switch (pick % 4) {
    case 0: return "x-1";
    case 1: return 42;
    case 2: return true;
    default: return "with space";
  }
}

std::string own_key(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  const std::string key = own_name(o->format, s.a >> 3);
  Json value = own_value(s.b);
  if (o->format == ConfigFormat::env) value = value.is_string() ? value : Json(value.dump());
  // Claude Code's user may put a variable of theirs among ours.
  ValuePath path{key};
  if (s.tool == 0 && (s.b & 0x10) && o->value.contains("env") && o->value["env"].is_object()) path = ValuePath{"env", key};
  Json want = o->value;
  put_value(want, path, value);
  std::vector<std::string> texts;
  if (const Json* old = at(o->value, path)) {
    if (json_equal(*old, value)) return {};
    texts = with_value_replaced(o->format, o->bytes, key, *old, value);
  } else if (path.size() == 1) {
    texts = with_root_member(o->format, o->bytes, key, value);
  } else {
    const std::size_t env = o->bytes.find("\"env\"");
    const std::size_t open = env == std::string::npos ? env : o->bytes.find('{', env);
    if (open != std::string::npos)
      texts.push_back(o->bytes.substr(0, open + 1) + "\"" + key + "\": " + literal(o->format, value) + "," + o->bytes.substr(open + 1));
  }
  auto text = first_reading_as(o->format, texts, want);
  if (!text) return {};
  return changed(model, *o, *text, [&](FileView& v) {
    if (!v.value) v.value = Json::object();
    put_value(*v.value, path, value);
  }, {}, "sets " + path_text(path) + " = " + value.dump());
}

std::string drop_own_key(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  std::vector<std::string> mine;
  for (auto it = o->value.begin(); it != o->value.end(); ++it)
    if (plainly_users(it.key()) || it.key().starts_with("mine_") || it.key().starts_with("MINE_")) mine.push_back(it.key());
  if (mine.empty()) return {};
  const std::string key = mine[s.b % mine.size()];
  Json want = o->value;
  want.erase(key);
  auto text = first_reading_as(o->format, without_member(o->format, o->bytes, key, o->value[key]), want);
  if (!text) return {};
  const ValuePath path{key};
  return changed(model, *o, *text, [&](FileView& v) {
    if (v.value) drop_value(*v.value, path);
    std::erase_if(v.marks, [&](const Mark& m) { return m.owner == path; });
  }, {}, "removes its own " + key);
}

// A value the user now gives one of our keys.
Json users_value(const OurValue& ours, std::uint8_t b) {
  const std::string n = std::to_string(b % 10);
  switch (ours.role) {
    case Role::key: return "sk-mine-own-token-" + n;
    case Role::address: return "https://proxy.mine.example/" + n;
    case Role::model:
    case Role::follow: return ours.naming == Naming::branded ? "mine/own-model-" + n : "own-model-" + n;
    default: return "mine-" + n;
  }
}

std::string set_ours(Model& model, const Step& s) {
  auto list = scalars_present(model, s.tool, [](const OurValue&) { return true; });
  if (list.empty()) return {};
  const OurValue ours = list[s.a % list.size()];
  auto o = open_file(model, s.tool, ours.file);
  const Json old = *at(o->value, ours.path);
  const Json now = users_value(ours, s.b);
  Json want = o->value;
  put_value(want, ours.path, now);
  auto text = first_reading_as(o->format, with_value_replaced(o->format, o->bytes, last_name(ours.path), old, now), want);
  if (!text) return {};
  const bool codex_provider = s.tool == 1 && ours.path == value_path({"model_provider"});
  return changed(model, *o, *text, [&](FileView& v) {
    if (!v.value) v.value = Json::object();
    v.kept.push_back({ours.path, now, copy_at(v.value, ours.path)});
    put_value(*v.value, ours.path, now);
    // Codex's model names one of ours only while our provider is the one in use.
    if (codex_provider)
      for (auto it = v.follow_ours.begin(); it != v.follow_ours.end();) {
        v.open.push_back(*it);
        it = v.follow_ours.erase(it);
      }
  }, {}, "sets our " + path_text(ours.path) + " to " + now.dump());
}

std::string ours_to_service_model(Model& model, const Step& s) {
  auto list = scalars_present(model, s.tool, [](const OurValue& v) { return v.role == Role::model || v.role == Role::follow; });
  if (list.empty() || !model.app) return {};
  const OurValue ours = list[s.a % list.size()];
  auto o = open_file(model, s.tool, ours.file);
  const Json old = *at(o->value, ours.path);
  const auto usable = models_for_tool(*model.app, kTools[s.tool]);
  if (usable.empty()) return {};
  const std::string id = usable[s.b % usable.size()];
  const Json now = ours.naming == Naming::branded ? brand_key() + "/" + id : id;
  if (json_equal(old, now)) return {};
  Json want = o->value;
  put_value(want, ours.path, now);
  auto text = first_reading_as(o->format, with_value_replaced(o->format, o->bytes, last_name(ours.path), old, now), want);
  if (!text) return {};
  // Codex's model is one of ours only while our provider is the one it uses.
  const Json* provider = at(o->value, value_path({"model_provider"}));
  const bool names_ours = ours.naming != Naming::none &&
                          (s.tool != 1 || (provider && provider->is_string() && provider->get<std::string>() == brand_key()));
  return changed(model, *o, *text, [&](FileView& v) {
    // Picked among our models, it lives and goes with our provider: the user's own
    // value there is still the one before. A model key that names no provider is the
    // user's choice either way.
    if (names_ours)
      v.follow_ours.push_back(ours.path);
    else
      v.open.push_back(ours.path);
  }, {}, "sets " + path_text(ours.path) + " to another of the service's models, " + now.dump());
}

std::string drop_ours(Model& model, const Step& s) {
  auto list = scalars_present(model, s.tool, [](const OurValue&) { return true; });
  if (list.empty()) return {};
  const OurValue ours = list[s.a % list.size()];
  auto o = open_file(model, s.tool, ours.file);
  const Json old = *at(o->value, ours.path);
  Json want = o->value;
  drop_value(want, ours.path);
  auto text = first_reading_as(o->format, without_member(o->format, o->bytes, last_name(ours.path), old), want);
  if (!text) return {};
  return changed(model, *o, *text, [&](FileView& v) {
    v.kept.push_back({ours.path, std::nullopt, copy_at(v.value, ours.path)});
    if (v.value) drop_value(*v.value, ours.path);
  }, {}, "removes our " + path_text(ours.path));
}

// Lists and tables the application writes whole, beside the tool's own entries.
struct EntriesAt {
  std::size_t file;
  ValuePath path;
};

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
  const Json* list = nullptr;
};

std::optional<Entries> entries(Model& model, const Step& s, bool arrays_only) {
  auto places = entry_places(s.tool);
  std::vector<Entries> found;
  for (const auto& place : places) {
    auto o = open_file(model, s.tool, place.file);
    if (!o || o->file != place.file) continue;
    const Json* list = at(o->value, place.path);
    if (!list || !(list->is_array() || (!arrays_only && list->is_object())) || list->empty()) continue;
    found.push_back({std::move(*o), place.path, nullptr});
  }
  if (found.empty()) return std::nullopt;
  Entries e = std::move(found[s.a % found.size()]);
  e.list = at(e.file.value, e.path);
  return e;
}

// The indentation and line end the file has, for a rewrite that keeps its look.
Style look_of(const std::string& text) {
  Style style;
  style.crlf = text.find("\r\n") != std::string::npos;
  style.bom = text.starts_with("\xEF\xBB\xBF");
  const std::size_t nl = text.find('\n');
  if (nl != std::string::npos && nl + 1 < text.size() && text[nl + 1] == '\t') style.indent = 0;
  else if (nl != std::string::npos && text.compare(nl + 1, 4, "    ") == 0) style.indent = 4;
  return style;
}

// The tool rewrites its file with the list changed (WorkBuddy's and Claude Desktop's
// own screens do): comments go, the look stays.
std::string rewritten_with(Model& model, Entries& e, Json list, const std::function<void(FileView&)>& on_view,
                           const std::string& what) {
  Json want = e.file.value;
  put_value(want, e.path, std::move(list));
  int unused = 0;
  const std::string text = write_file(e.file.format, want, look_of(e.file.bytes), [](const std::string&) { return false; }, unused).text;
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
  const std::size_t pick = s.b % ours.size();
  const std::string n = std::to_string(s.b % 7);
  Json want = e->file.value;
  std::vector<std::string> texts;
  std::string what;
  if (list.is_object()) {
    // A table of ours under a name of the user's choosing.
    const std::string now = "relay" + n + (names[pick].starts_with(brand_key()) ? names[pick].substr(brand_key().size()) : "-" + names[pick]);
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
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, copy);
  const ValuePath path = e->path;
  return rewritten_with(model, *e, list, [&](FileView& v) {
    Json* mine = v.value ? const_cast<Json*>(find_value(*v.value, path)) : nullptr;
    if (ours || !mine || !mine->is_array()) {
      v.loose.push_back(path);
      return;
    }
    for (std::size_t j = 0; j < mine->size(); ++j)
      if (json_equal((*mine)[j], copy)) {
        mine->insert(mine->begin() + static_cast<std::ptrdiff_t>(j) + 1, copy);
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
    if (order.size() == mine->size())
      *mine = std::move(order);
    else
      v.unordered.push_back(path);
  }, "moves entry " + std::to_string(from) + " of " + path_text(path) + " to " + std::to_string(to));
}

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
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  const ValuePath path = e->path;
  return rewritten_with(model, *e, list, [&](FileView& v) {
    Json* mine = v.value ? const_cast<Json*>(find_value(*v.value, path)) : nullptr;
    if (!mine || !mine->is_array()) return;
    for (std::size_t j = 0; j < mine->size(); ++j)
      if (json_equal((*mine)[j], gone)) {
        mine->erase(mine->begin() + static_cast<std::ptrdiff_t>(j));
        return;
      }
  }, "drops entry " + std::to_string(i) + " of " + path_text(path));
}

std::string comment(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  std::vector<std::string> keys;
  for (auto it = o->value.begin(); it != o->value.end(); ++it)
    if ((plainly_users(it.key()) || it.key().starts_with("mine_") || it.key().starts_with("MINE_")) && !it.value().is_object() &&
        !it.value().is_array())
      keys.push_back(it.key());
  if (keys.empty()) return {};
  const std::string key = keys[s.b % keys.size()];
  const std::string mark = "note-" + std::to_string(model.next_mark++);
  auto text = first_reading_as(o->format, with_comment_after(o->format, o->bytes, key, o->value[key], mark), o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {{mark, ValuePath{key}}}, "comments " + key + " (" + mark + ")");
}

std::string trailing_comma(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o || o->format != ConfigFormat::json) return {};
  auto candidate = with_trailing_comma(o->bytes);
  if (!candidate) return {};
  auto text = first_reading_as(o->format, {*candidate}, o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {}, "ends its last member with a comma");
}

std::string line_ends(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  const bool crlf = (s.b & 1) != 0;
  auto text = first_reading_as(o->format, {with_line_ends(o->bytes, crlf)}, o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {}, crlf ? "saves with CR LF line ends" : "saves with LF line ends");
}

std::string bom(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  const bool with = !o->bytes.starts_with("\xEF\xBB\xBF");
  auto text = first_reading_as(o->format, {with_bom(o->bytes, with)}, o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {}, with ? "saves with a byte-order mark" : "saves without a byte-order mark");
}

std::string tool_rewrite(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  Style style = look_of(o->bytes);
  style.sorted = (s.b & 1) != 0;
  style.indent = (s.b & 2) ? 4 : style.indent;
  style.toml_nesting = (s.b >> 2) % 3;
  style.crlf = (s.b & 0x20) ? !style.crlf : style.crlf;
  int unused = 0;
  const std::string text = write_file(o->format, o->value, style, [](const std::string&) { return false; }, unused).text;
  if (!first_reading_as(o->format, {text}, o->value)) return {};
  return changed(model, *o, text, [](FileView& v) { v.marks.clear(); }, {}, "the tool rewrites it (comments dropped)");
}

}  // namespace

std::string run_user_step(Model& model, const Step& step) {
  switch (step.op) {
    case Op::own_key: return own_key(model, step);
    case Op::drop_own_key: return drop_own_key(model, step);
    case Op::set_ours: return set_ours(model, step);
    case Op::ours_to_service_model: return ours_to_service_model(model, step);
    case Op::drop_ours: return drop_ours(model, step);
    case Op::entry_rename: return entry_rename(model, step);
    case Op::entry_duplicate: return entry_duplicate(model, step);
    case Op::entry_reorder: return entry_reorder(model, step);
    case Op::entry_add: return entry_add(model, step);
    case Op::entry_drop: return entry_drop(model, step);
    case Op::comment: return comment(model, step);
    case Op::trailing_comma: return trailing_comma(model, step);
    case Op::line_ends: return line_ends(model, step);
    case Op::bom: return bom(model, step);
    case Op::tool_rewrite: return tool_rewrite(model, step);
    default: return {};
  }
}

}  // namespace vc::roads
