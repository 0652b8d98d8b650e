// The shared suites through the configuration reader: JSONTestSuite as JSON documents,
// toml-test as TOML documents read back through toml_to_json.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> files_under(const fs::path& dir, std::string_view ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// ---- JSONTestSuite ----

// n_ cases this reader accepts on purpose: only a trailing comma or a comment keeps them
// from being JSON (those with an array root then fail on the root rule), or they are
// blank, which reads as an empty object.
const std::set<std::string> kAcceptedN = {
    "n_array_extra_comma.json",            // ["",]           -> root
    "n_array_number_and_comma.json",       // [1,]            -> root
    "n_object_trailing_comma.json",        // {"id":0,}
    "n_object_trailing_comment.json",      // {"a":"b"}/**/
    "n_object_trailing_comment_slash_open.json",  // {"a":"b"}//
    "n_structure_object_with_comment.json",       // {"a":/*comment*/"b"}
    "n_structure_no_data.json",                   // empty: blank
    "n_single_space.json",                        // blank
    "n_structure_UTF8_BOM_no_data.json",          // a mark, then nothing: blank
};

TEST(DocumentSuites, JsonTestSuite) {
  const fs::path dir = test::testdata_dir() / "json-test-suite";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  int y = 0, n = 0, i = 0;
  for (const auto& path : files_under(dir, ".json")) {
    const std::string name = path.filename().string();
    const std::string text = test::read_file(path);
    const auto doc = parse_document(ConfigFormat::json, text);
    const Json strict = Json::parse(text, nullptr, false);
    if (name.starts_with("y_")) {
      ++y;
      ASSERT_FALSE(strict.is_discarded()) << name;
      if (strict.is_object()) {
        ASSERT_TRUE(doc) << name << " line " << doc.error().line;
        EXPECT_EQ(get_at_path(*doc, {}), std::nullopt);
        EXPECT_EQ(render_document(*doc), text) << name;
        for (auto it = strict.begin(); it != strict.end(); ++it) {
          EXPECT_EQ(get_at_path(*doc, {it.key()}), it.value()) << name;
        }
      } else {
        ASSERT_FALSE(doc) << name;
        EXPECT_EQ(doc.error(), DocError::root()) << name;
      }
    } else if (name.starts_with("n_")) {
      ++n;
      if (kAcceptedN.count(name)) {
        EXPECT_TRUE(doc || doc.error() == DocError::root()) << name;
      } else {
        ASSERT_FALSE(doc) << name;
        EXPECT_EQ(doc.error().kind, DocError::Kind::syntax) << name;
        EXPECT_GE(doc.error().line, 1u) << name;
        EXPECT_LE(doc.error().line, 1u + std::count(text.begin(), text.end(), '\n')) << name;
      }
    } else if (name.starts_with("i_")) {
      ++i;  // either way; reaching here without a crash is the point
      if (doc) {
        EXPECT_FALSE(render_document(*doc).empty()) << name;
      }
    }
  }
  EXPECT_GT(y, 0);
  EXPECT_GT(n, 0);
  EXPECT_GT(i, 0);
}

// ---- toml-test ----

// Datetimes as the suite writes them: a T between date and time, upper-case T and Z,
// fractional seconds without trailing zeros.
std::string normal_datetime(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (s.size() > 10 && s[10] == ' ') s[10] = 'T';
  const auto dot = s.find('.');
  if (dot != std::string::npos) {
    std::size_t end = dot + 1;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    std::size_t cut = end;
    while (cut > dot + 1 && s[cut - 1] == '0') --cut;
    if (cut == dot + 1) cut = dot;
    s.erase(cut, end - cut);
  }
  return s;
}

// Whether our value matches the suite's tagged value; `why` says where not.
bool matches_tagged(const Json& ours, const Json& tagged, std::string& why, const std::string& at) {
  if (tagged.is_array()) {
    if (!ours.is_array() || ours.size() != tagged.size()) return why = at + ": array", false;
    for (std::size_t k = 0; k < tagged.size(); ++k)
      if (!matches_tagged(ours[k], tagged[k], why, at + "[" + std::to_string(k) + "]")) return false;
    return true;
  }
  const bool leaf = tagged.is_object() && tagged.size() == 2 && tagged.contains("type") &&
                    tagged.contains("value") && tagged["type"].is_string() && tagged["value"].is_string();
  if (!leaf) {
    if (!ours.is_object() || ours.size() != tagged.size()) return why = at + ": table", false;
    for (auto it = tagged.begin(); it != tagged.end(); ++it) {
      if (!ours.contains(it.key())) return why = at + "." + it.key() + ": missing", false;
      if (!matches_tagged(ours[it.key()], it.value(), why, at + "." + it.key())) return false;
    }
    return true;
  }
  const std::string type = tagged["type"];
  const std::string value = tagged["value"];
  bool ok = false;
  if (type == "string") {
    ok = ours.is_string() && ours.get<std::string>() == value;
  } else if (type == "integer") {
    ok = ours.is_number_integer() && !ours.is_number_unsigned() &&
         ours.get<std::int64_t>() == std::strtoll(value.c_str(), nullptr, 10);
  } else if (type == "float") {
    const double want = std::strtod(value.c_str(), nullptr);
    ok = std::isfinite(want) ? ours.is_number_float() && ours.get<double>() == want : ours.is_null();
  } else if (type == "bool") {
    ok = ours.is_boolean() && ours.get<bool>() == (value == "true");
  } else {  // datetime, datetime-local, date-local, time-local
    ok = ours.is_string() && normal_datetime(ours.get<std::string>()) == normal_datetime(value);
  }
  if (!ok) why = at + ": " + type + " " + value + " vs " + ours.dump();
  return ok;
}

TEST(DocumentSuites, TomlValidCasesReadBackAndRenderUnchanged) {
  const fs::path dir = test::testdata_dir() / "toml-test" / "valid";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& path : files_under(dir, ".toml")) {
    ++count;
    const std::string text = test::read_file(path);
    const auto doc = parse_document(ConfigFormat::toml, text);
    ASSERT_TRUE(doc) << path << " line " << doc.error().line;
    const Json expected = Json::parse(test::read_file(fs::path(path).replace_extension(".json")));
    const auto ours = get_at_path(*doc, {});
    ASSERT_TRUE(ours) << path;
    std::string why;
    EXPECT_TRUE(matches_tagged(*ours, expected, why, "")) << path << " " << why;
    if (!doc->blank) {
      EXPECT_EQ(render_document(*doc), text) << path;
    }
  }
  EXPECT_GT(count, 100);
}

TEST(DocumentSuites, TomlInvalidCasesFailWithALine) {
  const fs::path dir = test::testdata_dir() / "toml-test" / "invalid";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& path : files_under(dir, ".toml")) {
    ++count;
    const std::string text = test::read_file(path);
    const auto doc = parse_document(ConfigFormat::toml, text);
    ASSERT_FALSE(doc) << path;
    EXPECT_EQ(doc.error().kind, DocError::Kind::syntax) << path;
    EXPECT_GE(doc.error().line, 1u) << path;
    EXPECT_LE(doc.error().line, 1u + std::count(text.begin(), text.end(), '\n')) << path;
  }
  EXPECT_GT(count, 300);
}

}  // namespace
}  // namespace vc
