#include <gtest/gtest.h>

#include "core/engine/record_reader.hpp"
#include "core/engine/record_writer.hpp"
#include "record_checks.hpp"

namespace vc {
namespace {

using test::outcome;

const std::string kAfter = "5d41402abc4b2a76b9719d911017c592aaaabbbbccccddddeeeeffff00001111";
const std::string kOurs = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

Record connected_claude_code() {
  Record r;
  r.tool = "cc";
  r.model = "claude-sonnet-4-5";
  FileRecord settings;
  settings.path = "/home/u/.claude/settings.json";
  settings.format = ConfigFormat::json;
  settings.existed = false;
  settings.after = kAfter;
  settings.fields = {
      Field{{"env", "ANTHROPIC_BASE_URL"}, nullptr, kOurs, {{"env"}}},
      Field{{"apiKeyHelper"}, nullptr, std::nullopt, {}},
  };
  FileRecord config;
  config.path = "/home/u/.codex/config.toml";
  config.format = ConfigFormat::toml;
  config.existed = true;
  config.backup = "/data/backups/cx-1-0f8e2a9c-3b1d-4e6f-8a7b-1c2d3e4f5a6b";
  config.after = "";
  r.files = {settings, config};
  return r;
}

TEST(RecordText, LaysOutMembersInOrderTwoSpacesPerLevel) {
  const std::string expected = R"({
  "tool": "cc",
  "model": "claude-sonnet-4-5",
  "files": [
    {
      "path": "/home/u/.claude/settings.json",
      "format": "json",
      "existed": false,
      "backup": null,
      "after": ")" + kAfter + R"(",
      "fields": [
        {
          "path": [
            "env",
            "ANTHROPIC_BASE_URL"
          ],
          "before": null,
          "ours": ")" + kOurs + R"(",
          "created_parents": [
            [
              "env"
            ]
          ]
        },
        {
          "path": [
            "apiKeyHelper"
          ],
          "before": null,
          "ours": null,
          "created_parents": []
        }
      ]
    },
    {
      "path": "/home/u/.codex/config.toml",
      "format": "toml",
      "existed": true,
      "backup": "/data/backups/cx-1-0f8e2a9c-3b1d-4e6f-8a7b-1c2d3e4f5a6b",
      "after": "",
      "fields": []
    }
  ]
})";
  auto text = record_text(connected_claude_code());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, expected);
}

// A value written whole carries its entries as the field's last member; a field
// without them is written exactly as before, so both read back as they were.
TEST(RecordText, EntriesOfAWholeValueComeLastAndReadBack) {
  Record r{"wb", "m", {FileRecord{"/home/u/.codebuddy/models.json", ConfigFormat::json, false, std::nullopt, kAfter,
                                  {Field{{"models"}, Json(nullptr), kOurs, {}, Json::parse(R"(["a","b"])")},
                                   Field{{"o"}, Json(nullptr), kOurs, {}, Json::parse(R"({"k":"c","l":{}})")}}}}};
  auto text = record_text(r);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("created_parents": [],
          "ours_entries": [
            "a",
            "b"
          ]
        })"), std::string::npos) << *text;
  auto back = parse_record(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);

  r.files[0].fields = {Field{{"models"}, Json(nullptr), kOurs, {}}};
  text = record_text(r);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("ours_entries"), std::string::npos);
}

// The file reached through a link and the folders made for it come after `fields`,
// written only where there are any, so other files are written as ever and earlier
// builds, which skip members they do not know, still read the record.
TEST(RecordText, TargetAndMadeFoldersComeLastOnlyWhereThereAreAny) {
  Record r = connected_claude_code();
  r.files[0].target = "/home/u/dotfiles/claude/.claude/settings.json";
  r.files[0].created_folders = {"/home/u/.claude"};
  auto text = record_text(r);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"(          "created_parents": []
        }
      ],
      "target": "/home/u/dotfiles/claude/.claude/settings.json",
      "created_folders": [
        "/home/u/.claude"
      ]
    },
    {
      "path": "/home/u/.codex/config.toml",)"), std::string::npos) << *text;
  EXPECT_TRUE(text->ends_with(R"("fields": []
    }
  ]
})")) << *text;
  auto back = parse_record(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
}

// What a run stopped between its record and its file leaves in the file, named until
// the write lands: written only where there is any, after the other members.
TEST(RecordText, AnEarlierRunsValuesComeLastOnlyWhereThereAreAny) {
  Record r = connected_claude_code();
  r.files[0].fields[0].earlier_ours = kAfter;
  r.files[0].earlier_after = kOurs;
  auto text = record_text(r);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"(          ],
          "earlier_ours": ")" + kAfter + R"("
        },)"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"(      ],
      "earlier_after": ")" + kOurs + R"("
    },)"), std::string::npos) << *text;
  EXPECT_EQ(text->find("earlier", text->find("config.toml")), std::string::npos) << *text;
  auto back = parse_record(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
}

TEST(RecordText, RecordWithoutFiles) {
  Record r{"km", "", {}};
  auto text = record_text(r);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "{\n  \"tool\": \"km\",\n  \"model\": \"\",\n  \"files\": []\n}");
}

TEST(RecordText, BeforeValuesKeepTheirOrderNumbersAndEscapes) {
  Json before = Json::object();
  before["z"] = 1;
  before["a"] = Json::array({true, nullptr, 1.5e-7, Json::object()});
  before["empty"] = Json::array();
  before["numbers"] = Json::array({100.0, 1e16, -0.0, 0.5, 18446744073709551615ull,
                                   std::int64_t(-9223372036854775807 - 1)});
  before["s"] = "q\"\\/\b\f\n\r\t\x01\x1f\x7f \xc3\xa9 \xe2\x86\x92";
  Record r{"oc", "m", {FileRecord{"/p", ConfigFormat::env, true, std::nullopt, "", {
      Field{{"provider", "a.b"}, before, "f", {}}}}}};

  const std::string expected =
      "{\n"
      "  \"tool\": \"oc\",\n"
      "  \"model\": \"m\",\n"
      "  \"files\": [\n"
      "    {\n"
      "      \"path\": \"/p\",\n"
      "      \"format\": \"env\",\n"
      "      \"existed\": true,\n"
      "      \"backup\": null,\n"
      "      \"after\": \"\",\n"
      "      \"fields\": [\n"
      "        {\n"
      "          \"path\": [\n"
      "            \"provider\",\n"
      "            \"a.b\"\n"
      "          ],\n"
      "          \"before\": {\n"
      "            \"z\": 1,\n"
      "            \"a\": [\n"
      "              true,\n"
      "              null,\n"
      "              1.5e-7,\n"
      "              {}\n"
      "            ],\n"
      "            \"empty\": [],\n"
      "            \"numbers\": [\n"
      "              100.0,\n"
      "              1e16,\n"
      "              -0.0,\n"
      "              0.5,\n"
      "              18446744073709551615,\n"
      "              -9223372036854775808\n"
      "            ],\n"
      "            \"s\": \"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xa9 \xe2\x86\x92\"\n"
      "          },\n"
      "          \"ours\": \"f\",\n"
      "          \"created_parents\": []\n"
      "        }\n"
      "      ]\n"
      "    }\n"
      "  ]\n"
      "}";
  auto text = record_text(r);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, expected);
}

TEST(RecordText, TextThatIsNotUtf8CannotBeWritten) {
  struct Case {
    const char* name;
    void (*spoil)(Record&);
  };
  const Case cases[] = {
      {"file path", [](Record& r) { r.files[0].path = "/home/u/caf\xe9.json"; }},
      {"backup path", [](Record& r) { r.files[1].backup = "/data/backups/\xff"; }},
      {"target path", [](Record& r) { r.files[0].target = "/home/u/dotfiles/caf\xe9.json"; }},
      {"made folder", [](Record& r) { r.files[0].created_folders = {"/home/u/.cl\xffude"}; }},
      {"key segment", [](Record& r) { r.files[0].fields[0].path[1] = "\xc0\xaf"; }},
      {"created parent", [](Record& r) { r.files[0].fields[0].created_parents[0][0] = "\xed\xa0\x80"; }},
      {"before string", [](Record& r) { r.files[0].fields[0].before = Json::array({"ok", "\xf5"}); }},
      {"before key", [](Record& r) {
         Json o = Json::object();
         o["\xe2\x82"] = 1;
         r.files[0].fields[0].before = o;
       }},
      {"model", [](Record& r) { r.model = "\x80"; }},
  };
  for (const auto& c : cases) {
    Record r = connected_claude_code();
    c.spoil(r);
    EXPECT_EQ(outcome(record_text(r)), "record") << c.name;
  }
}

TEST(RecordText, NeverWritesWhatTheReaderRefusesAsTooDeep) {
  // The field's `before` sits at nesting level 6 of the record file.
  auto nested = [](int levels) {
    Json v = Json::array();
    for (int i = 1; i < levels; ++i) v = Json::array({v});
    return v;
  };
  for (int levels : {kMaxRecordDepth - 5, kMaxRecordDepth - 4}) {
    Record r = connected_claude_code();
    r.files[0].fields[0].before = nested(levels);
    auto text = record_text(r);
    if (levels <= kMaxRecordDepth - 5) {
      ASSERT_TRUE(text) << levels;
      auto back = parse_record(*text);
      ASSERT_TRUE(back) << levels;
      EXPECT_EQ(*back, r);
    } else {
      EXPECT_EQ(outcome(text), "record") << levels;
    }
  }
}

}  // namespace
}  // namespace vc
