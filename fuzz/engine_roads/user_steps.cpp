/*
 * Plays the user's edits on a tool's files, one per step. A typical edit opens the file, changes a
 * copy of its value into the one it wants, has text_edits propose texts, and keeps the first that
 * reads back as that value. changed then saves it and brings the file's view in the model up to
 * date; the callback given to it runs just for a view that is dirty, and must make the same change
 * to the user's side of that view. An empty result means the step did nothing, which is normal
 * when the file or key is not there.
 */
#include "engine_roads/user_steps.hpp"

#include <algorithm>

#include "core/doc/json_equality.hpp"
#include "engine_roads/entry_steps.hpp"
#include "engine_roads/file_values.hpp"
#include "engine_roads/resolve.hpp"
#include "engine_roads/service.hpp"
#include "engine_roads/text_edits.hpp"
#include "engine_roads/user_edit.hpp"
#include "engine_roads/user_files.hpp"
#include "lib/model_cache.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

const Json* at(const Json& value, const ValuePath& path) { return find_value(value, path); }

// Returns a copy because callers go on to change the same value, and a pointer into it would not
// keep what was there before.
std::optional<Json> copy_at(const std::optional<Json>& value, const ValuePath& path) {
  if (!value) return std::nullopt;
  const Json* v = find_value(*value, path);
  return v ? std::optional<Json>(*v) : std::nullopt;
}

// The path must not be empty and must end in a member name; an index at the end would throw.
std::string last_name(const ValuePath& path) { return std::get<std::string>(path.back()); }

// The scalar values of ours in the tool's files, for the user to change.
std::vector<OurValue> scalars_present(Model& model, std::size_t tool, const std::function<bool(const OurValue&)>& keep) {
  // A value qualifies when its file opens now and holds a string at its path. The callers pick
  // from this list and then reopen the file without checking again, which holds because nothing is
  // saved in between.
  std::vector<OurValue> list;
  for (const auto& ours : our_values(tool)) {
    if (ours.role == Role::entries || !keep(ours)) continue;
    auto o = open_file(model, tool, ours.file);
    // open_file takes the index modulo the number of files, so a number beyond the list would
    // quietly open a different file; this compares what was asked for with what was opened.
    if (!o || o->file != ours.file) continue;
    const Json* v = at(o->value, ours.path);
    if (v && v->is_string()) list.push_back(ours);
  }
  return list;
}

// Upper case follows the custom for environment variables, and is why the removal and comment
// steps look for MINE_ as well as mine_.
std::string own_name(ConfigFormat format, std::uint8_t pick) {
  static const char* names[] = {"mine_a", "mine_b", "mine_c"};
  std::string n = names[pick % 3];
  if (format == ConfigFormat::env) std::transform(n.begin(), n.end(), n.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  return n;
}

// Covers a string, a number, a boolean and a string with a space, which tests the quoting of
// values in the different formats.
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
  // The low bits of a choose the file and the higher ones the name: for tool 5, a = 11 opens file
  // 1 and, as 11 >> 3 is 1, uses mine_b.
  const std::string key = own_name(o->format, s.a >> 3);
  Json value = own_value(s.b);
  // Env files know strings alone, so 42 becomes "42"; otherwise the text could never read back as
  // the wanted value.
  if (o->format == ConfigFormat::env) value = value.is_string() ? value : Json(value.dump());
  // Claude Code's user may put a variable of theirs among ours.
  ValuePath path{key};
  if (s.tool == 0 && (s.b & 0x10) && o->value.contains("env") && o->value["env"].is_object()) path = ValuePath{"env", key};
  Json want = o->value;
  put_value(want, path, value);
  std::vector<std::string> texts;
  if (const Json* old = at(o->value, path)) {
    // Setting the value that is already there would be no edit.
    if (json_equal(*old, value)) return {};
    texts = with_value_replaced(o->format, o->bytes, key, *old, value);
  } else if (path.size() == 1) {
    texts = with_root_member(o->format, o->bytes, key, value);
  } else {
    // A plain search for the first "env" and the brace after it. Should it hit some other use of
    // that word, the text does not read back as wanted and the step does nothing.
    const std::size_t env = o->bytes.find("\"env\"");
    const std::size_t open = env == std::string::npos ? env : o->bytes.find('{', env);
    if (open != std::string::npos)
      texts.push_back(o->bytes.substr(0, open + 1) + "\"" + key + "\": " + literal(o->format, value) + "," + o->bytes.substr(open + 1));
  }
  auto text = first_reading_as(o->format, texts, want);
  if (!text) return {};
  return changed(model, *o, *text, [&](FileView& v) {
    // The view may hold no value for this file; the user's key then starts a new object.
    if (!v.value) v.value = Json::object();
    put_value(*v.value, path, value);
  }, {}, "sets " + path_text(path) + " = " + value.dump());
}

std::string drop_own_key(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  std::vector<std::string> mine;
  // Takes root keys known to be the user's, so a value of ours or one that both sides write is
  // never removed by this step.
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
    // A comment belongs to its key's line, so its marks leave the view along with the key.
    std::erase_if(v.marks, [&](const Mark& m) { return m.owner == path; });
  }, {}, "removes its own " + key);
}

// A value the user now gives one of our keys.
Json users_value(const OurValue& ours, std::uint8_t b) {
  // One digit from b keeps the values few: b = 13 gives sk-mine-own-token-3. Repeats are therefore
  // likely, and writing the same value again gives unchanged bytes, which changed reports as
  // nothing done.
  const std::string n = std::to_string(b % 10);
  switch (ours.role) {
    case Role::key: return "sk-mine-own-token-" + n;
    case Role::address: return "https://proxy.mine.example/" + n;
    case Role::model:
    case Role::follow: return ours.naming == Naming::branded ? "mine/own-model-" + n : "own-model-" + n;
    default: return "mine-" + n;
  }
}

// From here on the key at this path is the user's, though the application wrote it first. An
// address or token set here must outlive a later restore, so it is recorded as kept and also put
// into the user's value.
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
    // The copy has to be taken before put_value below, or the record would hold the new value
    // where it should hold the earlier one.
    v.kept.push_back({ours.path, now, copy_at(v.value, ours.path)});
    put_value(*v.value, ours.path, now);
    // Codex's model names one of ours only while our provider is the one in use.
    if (codex_provider)
      for (auto it = v.follow_ours.begin(); it != v.follow_ours.end();) {
        // Each path moves from one list to the other, and erase returns the next position, so the
        // loop does not step past an element.
        v.open.push_back(*it);
        it = v.follow_ours.erase(it);
      }
  }, {}, "sets our " + path_text(ours.path) + " to " + now.dump());
}

std::string ours_to_service_model(Model& model, const Step& s) {
  auto list = scalars_present(model, s.tool, [](const OurValue& v) { return v.role == Role::model || v.role == Role::follow; });
  // Needs the application's own list of usable models, so without a running application the step
  // does nothing.
  if (list.empty() || !model.app) return {};
  const OurValue ours = list[s.a % list.size()];
  auto o = open_file(model, s.tool, ours.file);
  const Json old = *at(o->value, ours.path);
  const auto usable = models_for_tool(*model.app, kTools[s.tool]);
  if (usable.empty()) return {};
  const std::string id = usable[s.b % usable.size()];
  // A branded key takes the brand key, a slash and the id; a bare key and a plain model variable
  // take the id as it is.
  const Json now = ours.naming == Naming::branded ? brand_key() + "/" + id : id;
  if (json_equal(old, now)) return {};
  Json want = o->value;
  put_value(want, ours.path, now);
  auto text = first_reading_as(o->format, with_value_replaced(o->format, o->bytes, last_name(ours.path), old, now), want);
  if (!text) return {};
  // Codex's model is one of ours only while our provider is the one it uses.
  const Json* provider = at(o->value, value_path({"model_provider"}));
  // Two conditions: the key must be of the kind that follows the chosen model, and for tool 1 the
  // file must also name our provider, since a bare id says nothing of whose model it is. A plain
  // model variable has no naming and so always goes to the open list.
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

// The counterpart of set_ours: an absent value in the kept record says that the user wants the key
// gone, and the copy beside it is what the user had there before.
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

std::string comment(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  std::vector<std::string> keys;
  // Objects and arrays are left out because they may span lines, while with_comment_after looks
  // for the value in its one-line spelling.
  for (auto it = o->value.begin(); it != o->value.end(); ++it)
    if ((plainly_users(it.key()) || it.key().starts_with("mine_") || it.key().starts_with("MINE_")) && !it.value().is_object() &&
        !it.value().is_array())
      keys.push_back(it.key());
  if (keys.empty()) return {};
  const std::string key = keys[s.b % keys.size()];
  // The counter moves on even if no text fits, so a number is skipped at times but never used
  // twice, and each comment can be found by its own text.
  const std::string mark = "note-" + std::to_string(model.next_mark++);
  // The wanted value is the present one: a comment must leave the reading of the file unchanged.
  // The mark itself is handed to changed, which adds it to the view whether or not the view is
  // dirty.
  auto text = first_reading_as(o->format, with_comment_after(o->format, o->bytes, key, o->value[key], mark), o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {{mark, ValuePath{key}}}, "comments " + key + " (" + mark + ")");
}

std::string trailing_comma(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o || o->format != ConfigFormat::json) return {};
  auto candidate = with_trailing_comma(o->bytes);
  if (!candidate) return {};
  // Proves that the reader accepts the comma and sees the same value; if it does not, the file is
  // left alone.
  auto text = first_reading_as(o->format, {*candidate}, o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {}, "ends its last member with a comma");
}

std::string line_ends(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  const bool crlf = (s.b & 1) != 0;
  // The same value must come back, so a text whose contents would change with its line ends is not
  // saved. If the bytes turn out the same as before, changed reports nothing.
  auto text = first_reading_as(o->format, {with_line_ends(o->bytes, crlf)}, o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {}, crlf ? "saves with CR LF line ends" : "saves with LF line ends");
}

std::string bom(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  // Turns the mark over: a file that has one loses it and a file without one gains it, so two such
  // steps cancel out.
  const bool with = !o->bytes.starts_with("\xEF\xBB\xBF");
  auto text = first_reading_as(o->format, {with_bom(o->bytes, with)}, o->value);
  if (!text) return {};
  return changed(model, *o, *text, [](FileView&) {}, {}, with ? "saves with a byte-order mark" : "saves without a byte-order mark");
}

std::string tool_rewrite(Model& model, const Step& s) {
  auto o = open_file(model, s.tool, s.a);
  if (!o) return {};
  // Starts from the look the file has, then lets the bits of b alter it. For b = 0x2B members are
  // sorted, the indent is 4, the nesting style is 10 % 3 = 1 and the kind of line end is flipped.
  Style style = look_of(o->bytes);
  style.sorted = (s.b & 1) != 0;
  style.indent = (s.b & 2) ? 4 : style.indent;
  style.toml_nesting = (s.b >> 2) % 3;
  style.crlf = (s.b & 0x20) ? !style.crlf : style.crlf;
  int unused = 0;
  const std::string text = write_file(o->format, o->value, style, [](const std::string&) { return false; }, unused).text;
  if (!first_reading_as(o->format, {text}, o->value)) return {};
  // The new text is written from the value, which carries no comments, so the view must stop
  // expecting the user's marks.
  return changed(model, *o, text, [](FileView& v) { v.marks.clear(); }, {}, "the tool rewrites it (comments dropped)");
}

}  // namespace

// Steps on entries of lists and tables are passed on to run_entry_step. An operation that is not a
// user's edit gives the empty text, the same answer as an edit that found nothing to do.
std::string run_user_step(Model& model, const Step& step) {
  switch (step.op) {
    case Op::own_key: return own_key(model, step);
    case Op::drop_own_key: return drop_own_key(model, step);
    case Op::set_ours: return set_ours(model, step);
    case Op::ours_to_service_model: return ours_to_service_model(model, step);
    case Op::drop_ours: return drop_ours(model, step);
    case Op::entry_rename:
    case Op::entry_duplicate:
    case Op::entry_reorder:
    case Op::entry_add:
    case Op::entry_drop: return run_entry_step(model, step);
    case Op::comment: return comment(model, step);
    case Op::trailing_comma: return trailing_comma(model, step);
    case Op::line_ends: return line_ends(model, step);
    case Op::bom: return bom(model, step);
    case Op::tool_rewrite: return tool_rewrite(model, step);
    default: return {};
  }
}

}  // namespace vc::roads
