#include <gtest/gtest.h>

#include <string>

#include "core/engine/json_text.hpp"
#include "core/engine/record_reader.hpp"
#include "record_checks.hpp"

namespace vc {
namespace {

using test::outcome;

// A field, a file and a record in full, written compactly; the cases below vary them.
const std::string kField = R"({"path":["env","K"],"before":"old","ours":"f","created_parents":[["env"]]})";
const std::string kFile = R"({"path":"/a/settings.json","format":"json","existed":true,"backup":"/d/b/cc-0-u","after":"h","fields":[)" + kField + "]}";
std::string record_with_file(const std::string& file) { return R"({"tool":"cc","model":"m","files":[)" + file + "]}"; }
std::string record_with_field(const std::string& field) {
  return record_with_file(R"({"path":"/a/settings.json","format":"json","existed":true,"backup":"/d/b/cc-0-u","after":"h","fields":[)" + field + "]}");
}
const std::string kRecord = record_with_file(kFile);

// The text of `object` from its member `key` on, without the opening brace.
std::string from_member(const std::string& object, const std::string& key) {
  return object.substr(object.find("\"" + key + "\""));
}

Record expected_record() {
  return Record{"cc", "m", {FileRecord{"/a/settings.json", ConfigFormat::json, true, "/d/b/cc-0-u", "h",
                                       {Field{{"env", "K"}, "old", "f", {{"env"}}}}}}};
}

struct ReadCase {
  const char* name;
  std::string text;
  bool reads;  // as expected_record() when true, else the kind record
};

class ParseRecord : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ParseRecord, IsStrict) {
  const ReadCase& c = GetParam();
  auto r = parse_record(c.text);
  // The status's reader fails where the full one fails and differs only in `before`.
  auto light = parse_tool_record_without_before(c.text, "cc");
  if (c.reads) {
    ASSERT_EQ(outcome(r), "ok");
    EXPECT_EQ(*r, expected_record());
    ASSERT_EQ(outcome(light), "ok");
    Record without_before = expected_record();
    without_before.files[0].fields[0].before = nullptr;
    EXPECT_EQ(*light, without_before);
  } else {
    EXPECT_EQ(outcome(r), "record");
    EXPECT_EQ(outcome(light), "record");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strictness, ParseRecord,
    ::testing::Values(
        ReadCase{"Complete", kRecord, true},
        ReadCase{"PrettyWithSurroundingWhiteSpace", " \t\r\n" + kRecord + "\n\t \r\n", true},
        ReadCase{"Empty", "", false},
        ReadCase{"OnlyWhiteSpace", " \n", false},
        ReadCase{"EmptyObject", "{}", false},
        ReadCase{"NotJson", "tool = cc", false},
        ReadCase{"TruncatedText", kRecord.substr(0, kRecord.size() - 1), false},
        ReadCase{"SecondValue", kRecord + " {}", false},
        ReadCase{"TrailingCharacter", kRecord + "x", false},
        ReadCase{"TrailingNul", kRecord + std::string(1, '\0'), false},
        ReadCase{"NulThenGarbage", kRecord + std::string(1, '\0') + "garbage", false},
        ReadCase{"RawNulInAString", R"({"tool":"c)" + std::string(1, '\0') + R"(","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"TrailingComma", kRecord.substr(0, kRecord.size() - 1) + ",}", false},
        ReadCase{"LeadingByteOrderMark", "\xef\xbb\xbf" + kRecord, false},
        ReadCase{"Comment", "// note\n" + kRecord, false},
        ReadCase{"ModelTwice", R"({"tool":"cc","model":"m","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"ToolTwiceSameValue", R"({"tool":"cc","tool":"cc","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"FilePathTwice", record_with_file(R"({"path":"/a/settings.json",)" + kFile.substr(1)), false},
        ReadCase{"FieldOursTwice", record_with_field(R"({"path":["env","K"],"before":"old","ours":"f","ours":"f","created_parents":[["env"]]})"), false},
        ReadCase{"ExtraMemberAtTop", R"({"note":[1, 2],"tool":"cc","model":"m","files":[)" + kFile + "]}", true},
        ReadCase{"ExtraMemberAtFile", record_with_file(R"({"note":{"deep":[null]},)" + kFile.substr(1)), true},
        ReadCase{"ExtraMemberAtField", record_with_field(R"({"note":"x","path":["env","K"],"before":"old","ours":"f","created_parents":[["env"]]})"), true},
        ReadCase{"UnknownMemberTwice", R"({"x":1,"x":2,"tool":"cc","model":"m","files":[)" + kFile + "]}", true},
        ReadCase{"KeyWithEscapesMatches", R"({"to\u006fl":"cc","model":"m","files":[)" + kFile + "]}", true},
        ReadCase{"KeyInOtherCaseIsUnknown", R"({"Tool":"cc","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"ToolMissing", R"({"model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"ModelMissing", R"({"tool":"cc","files":[)" + kFile + "]}", false},
        ReadCase{"FilesMissing", R"({"tool":"cc","model":"m"})", false},
        ReadCase{"ToolNotAString", R"({"tool":1,"model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"ModelNull", R"({"tool":"cc","model":null,"files":[)" + kFile + "]}", false},
        ReadCase{"FilesNull", R"({"tool":"cc","model":"m","files":null})", false},
        ReadCase{"FilesAnObject", R"({"tool":"cc","model":"m","files":{}})", false},
        ReadCase{"FormatUpperCase", record_with_file(R"({"path":"/a/settings.json","format":"JSON",)" + from_member(kFile, "existed")), false},
        ReadCase{"FormatUnknownWord", record_with_file(R"({"path":"/a/settings.json","format":"yaml",)" + from_member(kFile, "existed")), false},
        ReadCase{"FormatNotAString", record_with_file(R"({"path":"/a/settings.json","format":0,)" + from_member(kFile, "existed")), false},
        ReadCase{"FilePathMissing", record_with_file("{" + from_member(kFile, "format")), false},
        ReadCase{"FilePathNotAString", record_with_file(R"({"path":["/a"],)" + from_member(kFile, "format")), false},
        ReadCase{"ExistedAsString", record_with_file(R"({"path":"/a/settings.json","format":"json","existed":"true","backup":"/d/b/cc-0-u","after":"h","fields":[]})"), false},
        ReadCase{"ExistedAsNumber", record_with_file(R"({"path":"/a/settings.json","format":"json","existed":1,"backup":"/d/b/cc-0-u","after":"h","fields":[]})"), false},
        ReadCase{"ExistedMissing", record_with_file(R"({"path":"/a/settings.json","format":"json","backup":"/d/b/cc-0-u","after":"h","fields":[]})"), false},
        ReadCase{"AfterMissing", record_with_file(R"({"path":"/a/settings.json","format":"json","existed":true,"backup":"/d/b/cc-0-u","fields":[]})"), false},
        ReadCase{"AfterNull", record_with_file(R"({"path":"/a/settings.json","format":"json","existed":true,"backup":"/d/b/cc-0-u","after":null,"fields":[]})"), false},
        ReadCase{"FieldsMissing", record_with_file(R"({"path":"/a/settings.json","format":"json","existed":true,"backup":"/d/b/cc-0-u","after":"h"})"), false},
        ReadCase{"BackupANumber", record_with_file(R"({"path":"/a/settings.json","format":"json","existed":true,"backup":7,"after":"h","fields":[]})"), false},
        ReadCase{"FieldWithoutCreatedParents", record_with_field(R"({"path":["env","K"],"before":"old","ours":"f"})"), false},
        ReadCase{"FieldWithoutPath", record_with_field(R"({"before":"old","ours":"f","created_parents":[["env"]]})"), false},
        ReadCase{"FieldPathAString", record_with_field(R"({"path":"env.K","before":"old","ours":"f","created_parents":[["env"]]})"), false},
        ReadCase{"FieldPathWithANumber", record_with_field(R"({"path":["env",1],"before":"old","ours":"f","created_parents":[["env"]]})"), false},
        ReadCase{"OursANumber", record_with_field(R"({"path":["env","K"],"before":"old","ours":1,"created_parents":[["env"]]})"), false},
        ReadCase{"CreatedParentsFlat", record_with_field(R"({"path":["env","K"],"before":"old","ours":"f","created_parents":["env"]})"), false},
        ReadCase{"CreatedParentsMixed", record_with_field(R"({"path":["env","K"],"before":"old","ours":"f","created_parents":[["env"],"x"]})"), false},
        ReadCase{"RecordAsArray", R"(["cc","m",[)" + kFile + "]]", true},
        ReadCase{"RecordArrayTooShort", R"(["cc","m"])", false},
        ReadCase{"RecordArrayTooLong", R"(["cc","m",[)" + kFile + "],null]", false},
        ReadCase{"FileAsArray", record_with_file(R"(["/a/settings.json","json",true,"/d/b/cc-0-u","h",[)" + kField + "]]"), true},
        ReadCase{"FileArrayWithoutBackup", record_with_file(R"(["/a/settings.json","json",true,"h",[)" + kField + "]]"), false},
        ReadCase{"FieldAsArray", record_with_field(R"([["env","K"],"old","f",[["env"]]])"), true},
        ReadCase{"FieldArrayWithoutOurs", record_with_field(R"([["env","K"],"old",[["env"]]])"), false},
        ReadCase{"ListOfRecords", "[" + kRecord + "]", false},
        ReadCase{"IllFormedUtf8InAString", R"({"tool":"c)" "\xff" R"(","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"LoneSurrogateEscape", R"({"tool":"\ud800","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"NumberOutOfRange", record_with_field(R"({"path":["env","K"],"before":1e400,"ours":"f","created_parents":[["env"]]})"), false},
        ReadCase{"SurrogatePairEscape", R"({"note":"\ud83d\ude00","tool":"cc","model":"m","files":[)" + kFile + "]}", true},
        ReadCase{"LoneLowSurrogateEscape", R"({"note":"\ude00","tool":"cc","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"HighSurrogateThenOtherEscape", R"({"note":"\ud83d\u0041","tool":"cc","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"EscapedBackslashThenU", R"({"note":"\\ud800","tool":"cc","model":"m","files":[)" + kFile + "]}", true},
        ReadCase{"IntegerBeyondDouble", R"({"note":1)" + std::string(400, '0') + R"(,"tool":"cc","model":"m","files":[)" + kFile + "]}", false},
        ReadCase{"NumberBelowDoubleReadsAsZero", R"({"note":1e-400,"tool":"cc","model":"m","files":[)" + kFile + "]}", true},
        ReadCase{"SingleQuotes", R"({'tool':'cc','model':'m','files':[]})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseRecordMissingMembers, BackupBeforeAndOursMayBeLeftOutAndReadAsNull) {
  auto r = parse_record(record_with_file(
      R"({"path":"/a","format":"toml","existed":false,"after":"","fields":[{"path":["model"],"created_parents":[]}]})"));
  ASSERT_EQ(outcome(r), "ok");
  ASSERT_EQ(r->files.size(), 1u);
  const FileRecord& f = r->files[0];
  EXPECT_EQ(f.backup, std::nullopt);
  EXPECT_EQ(f.format, ConfigFormat::toml);
  ASSERT_EQ(f.fields.size(), 1u);
  EXPECT_TRUE(f.fields[0].before.is_null());
  EXPECT_EQ(f.fields[0].ours, std::nullopt);
  EXPECT_TRUE(f.fields[0].created_parents.empty());
}

TEST(ParseRecordMissingMembers, ExplicitNullsReadTheSame) {
  auto r = parse_record(record_with_file(
      R"({"path":"/a","format":"env","existed":false,"backup":null,"after":"","fields":[{"path":["K"],"before":null,"ours":null,"created_parents":[]}]})"));
  ASSERT_EQ(outcome(r), "ok");
  EXPECT_EQ(r->files[0].backup, std::nullopt);
  EXPECT_TRUE(r->files[0].fields[0].before.is_null());
  EXPECT_EQ(r->files[0].fields[0].ours, std::nullopt);
}

// The entries of a value written whole: one fingerprint, a list of them (an object in a
// list taken apart by member), or an object of entries by member name. Left out or null
// it is none, as in every record written before.
TEST(ParseRecordEntries, ReadsEveryFormOfEntriesAndRefusesAnythingElse) {
  struct Case {
    const char* name;
    std::string field;
    std::optional<Json> entries;  // none with reads: no entries
    bool reads;
  };
  const std::string head = R"({"path":["p"],"before":null,"ours":"f","created_parents":[])";
  const std::vector<Case> cases = {
      {"left out: a field as ever", head + "}", std::nullopt, true},
      {"null", head + R"(,"ours_entries":null})", std::nullopt, true},
      {"list of fingerprints", head + R"(,"ours_entries":["a","b","a"]})", Json::parse(R"(["a","b","a"])"), true},
      {"empty list", head + R"(,"ours_entries":[]})", Json::array(), true},
      {"members, nested, in their order", head + R"(,"ours_entries":{"z":"a","o":{"k":"b"},"l":["c"]}})",
       Json::parse(R"({"z":"a","o":{"k":"b"},"l":["c"]})"), true},
      {"a list of objects taken apart by member", head + R"(,"ours_entries":[{"id":"a","l":["b"]},"c"]})",
       Json::parse(R"([{"id":"a","l":["b"]},"c"])"), true},
      {"array form with entries", R"([["p"],null,"f",[],["a"]])", Json::parse(R"(["a"])"), true},
      {"array form without entries", R"([["p"],null,"f",[]])", std::nullopt, true},
      {"array form too long", R"([["p"],null,"f",[],["a"],null,null])", std::nullopt, false},
      {"a bare fingerprint", head + R"(,"ours_entries":"a"})", std::nullopt, false},
      {"a number", head + R"(,"ours_entries":1})", std::nullopt, false},
      {"a list holding a number", head + R"(,"ours_entries":["a",1]})", std::nullopt, false},
      {"a list holding a list", head + R"(,"ours_entries":[["a"]]})", std::nullopt, false},
      {"a list holding an object holding a number", head + R"(,"ours_entries":[{"k":1}]})", std::nullopt, false},
      {"a member holding true", head + R"(,"ours_entries":{"k":true}})", std::nullopt, false},
      {"a member holding null", head + R"(,"ours_entries":{"k":null}})", std::nullopt, false},
      {"a member given twice", head + R"(,"ours_entries":{"k":"a","k":"b"}})", std::nullopt, false},
      {"given twice", head + R"(,"ours_entries":[],"ours_entries":[]})", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_record(record_with_field(c.field));
    if (!c.reads) {
      EXPECT_EQ(outcome(r), "record");
      continue;
    }
    ASSERT_EQ(outcome(r), "ok");
    EXPECT_EQ(r->files[0].fields[0].ours_entries, c.entries);
  }
}

// The file a write went to through a link, and the folders the first write made: members
// that came after the others, so a record of an earlier build (and the array form of
// one) reads as ever, without them. The folders can only be folders above the file.
TEST(ParseRecordWrittenThroughLinks, ReadsTargetAndMadeFoldersAndRefusesOthers) {
  struct Case {
    const char* name;
    std::string tail;  // after the file's `fields`
    std::optional<std::string> target;
    std::vector<std::string> folders;
    bool reads;
  };
  const std::string head = R"("path":"/h/.config/opencode/opencode.json","format":"json","existed":false,"backup":null,"after":"","fields":[])";
  const std::vector<Case> cases = {
      {"left out: as an earlier build wrote it", "", std::nullopt, {}, true},
      {"target", R"(,"target":"/h/dotfiles/oc/opencode.json")", "/h/dotfiles/oc/opencode.json", {}, true},
      {"target null", R"(,"target":null)", std::nullopt, {}, true},
      {"folders above the file", R"(,"created_folders":["/h/.config","/h/.config/opencode"])", std::nullopt,
       {"/h/.config", "/h/.config/opencode"}, true},
      {"both, in either order", R"(,"created_folders":["/h/.config/opencode"],"target":"/t")", "/t", {"/h/.config/opencode"}, true},
      {"target not a string", R"(,"target":["/t"])", std::nullopt, {}, false},
      {"folders not a list", R"(,"created_folders":"/h/.config")", std::nullopt, {}, false},
      {"a folder beside the file's", R"(,"created_folders":["/h/.config/other"])", std::nullopt, {}, false},
      {"the file itself", R"(,"created_folders":["/h/.config/opencode/opencode.json"])", std::nullopt, {}, false},
      {"the root", R"(,"created_folders":["/"])", std::nullopt, {}, false},
      {"a folder spelled with a trailing slash", R"(,"created_folders":["/h/.config/"])", std::nullopt, {}, false},
      {"a relative folder", R"(,"created_folders":[".config"])", std::nullopt, {}, false},
      {"folders given twice", R"(,"created_folders":[],"created_folders":[])", std::nullopt, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_record(record_with_file("{" + head + c.tail + "}"));
    if (!c.reads) {
      EXPECT_EQ(outcome(r), "record");
      continue;
    }
    ASSERT_EQ(outcome(r), "ok");
    const FileRecord& f = r->files[0];
    EXPECT_EQ(f.target, c.target ? std::optional<std::filesystem::path>(*c.target) : std::nullopt);
    EXPECT_EQ(f.created_folders, std::vector<std::filesystem::path>(c.folders.begin(), c.folders.end()));
  }

  const std::string array = R"(["/h/a/b.json","json",false,null,"",[])";
  EXPECT_EQ(outcome(parse_record(record_with_file(array + "]"))), "ok");
  EXPECT_EQ(outcome(parse_record(record_with_file(array + R"(,"/t"])"))), "ok");
  auto both = parse_record(record_with_file(array + R"(,"/t",["/h/a"]])"));
  ASSERT_EQ(outcome(both), "ok");
  EXPECT_EQ(both->files[0].created_folders, std::vector<std::filesystem::path>{"/h/a"});
  EXPECT_EQ(outcome(parse_record(record_with_file(array + R"(,"/t",["/h/a"],null])"))), "record");
}

// The values of an earlier run that a run stopped between its record and its file left:
// members that came last, so records of earlier builds read as ever without them.
TEST(ParseRecordAfterAStoppedRun, ReadsTheEarlierRunsValuesAndRefusesOthers) {
  struct Case {
    const char* name;
    std::string field_tail;  // after the field's `created_parents`
    std::string file_tail;   // after the file's `fields`
    std::optional<std::string> earlier_ours;
    std::string earlier_after;
    bool reads;
  };
  const std::vector<Case> cases = {
      {"left out: as an earlier build wrote it", "", "", std::nullopt, "", true},
      {"both", R"(,"earlier_ours":"e")", R"(,"earlier_after":"h0")", "e", "h0", true},
      {"earlier_ours null", R"(,"earlier_ours":null)", "", std::nullopt, "", true},
      {"earlier_ours not a string", R"(,"earlier_ours":1)", "", std::nullopt, "", false},
      {"earlier_after null", "", R"(,"earlier_after":null)", std::nullopt, "", false},
      {"earlier_after given twice", "", R"(,"earlier_after":"a","earlier_after":"b")", std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_record(record_with_file(
        R"({"path":"/a/settings.json","format":"json","existed":true,"backup":null,"after":"h1","fields":[)"
        R"({"path":["p"],"before":null,"ours":"f","created_parents":[])" +
        c.field_tail + "}]" + c.file_tail + "}"));
    if (!c.reads) {
      EXPECT_EQ(outcome(r), "record");
      continue;
    }
    ASSERT_EQ(outcome(r), "ok");
    EXPECT_EQ(r->files[0].fields[0].earlier_ours, c.earlier_ours);
    EXPECT_EQ(r->files[0].earlier_after, c.earlier_after);
  }
}

TEST(ParseRecordValues, BeforeKeepsKindsAndOrderOfTheDocument) {
  auto r = parse_record(record_with_field(
      R"({"path":["p"],"before":{"z":1,"a":1.0,"m":[18446744073709551615,-1,-0.0,"s",true,null],"e":{}},"ours":"f","created_parents":[]})"));
  ASSERT_EQ(outcome(r), "ok");
  const Json& before = r->files[0].fields[0].before;
  ASSERT_TRUE(before.is_object());
  std::vector<std::string> keys;
  for (auto it = before.begin(); it != before.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "e"}));
  EXPECT_TRUE(before["z"].is_number_integer());
  EXPECT_TRUE(before["a"].is_number_float());
  EXPECT_TRUE(before["m"][0].is_number_unsigned());
  EXPECT_EQ(before["m"][0].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(before["m"][2].is_number_float());
  EXPECT_TRUE(before["e"].is_object());
}

TEST(ParseRecordValues, RepeatedKeyInsideABeforeValueTakesTheLastValue) {
  // Only the record's own members are strict; a value's members are the document's.
  auto r = parse_record(record_with_field(
      R"({"path":["p"],"before":{"a":1,"b":2,"a":3},"ours":"f","created_parents":[]})"));
  ASSERT_EQ(outcome(r), "ok");
  EXPECT_EQ(compact_json_text(r->files[0].fields[0].before), R"({"a":3,"b":2})");
}

TEST(ParseRecordValues, NestingBeyondTheLimitFailsWithoutCrashing) {
  for (int depth : {kMaxRecordDepth - 5, kMaxRecordDepth - 4, 100000}) {
    const std::string before = std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    auto r = parse_record(record_with_field(R"({"path":["p"],"before":)" + before + R"(,"ours":"f","created_parents":[]})"));
    EXPECT_EQ(outcome(r), depth <= kMaxRecordDepth - 5 ? "ok" : "record") << depth;
  }
}

}  // namespace
}  // namespace vc
