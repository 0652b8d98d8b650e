#include <gtest/gtest.h>

#include "core/diag/outcome.hpp"
#include "support/temp_dir.hpp"
#include "unit/diag/log_test_support.hpp"

namespace vc {
namespace {

struct ProblemCase {
  const char* name;
  Problem problem;
  const char* json;
  const char* log_name;
};

std::ostream& operator<<(std::ostream& os, const ProblemCase& c) { return os << c.name; }

const ProblemCase kProblems[] = {
    {"api_bad", Problem::api(ApiFailure::bad), R"({"type":"api","fail":"bad"})", "bad"},
    {"api_off", Problem::api(ApiFailure::off), R"({"type":"api","fail":"off"})", "off"},
    {"api_expired", Problem::api(ApiFailure::expired), R"({"type":"api","fail":"expired"})", "expired"},
    {"api_quota", Problem::api(ApiFailure::quota), R"({"type":"api","fail":"quota"})", "quota"},
    {"api_denied", Problem::api(ApiFailure::denied), R"({"type":"api","fail":"denied"})", "denied"},
    {"api_balance", Problem::api(ApiFailure::balance), R"({"type":"api","fail":"balance"})", "balance"},
    {"api_model", Problem::api(ApiFailure::model), R"({"type":"api","fail":"model"})", "model"},
    {"api_net", Problem::api(ApiFailure::net), R"({"type":"api","fail":"net"})", "net"},
    {"api_busy", Problem::api(ApiFailure::busy), R"({"type":"api","fail":"busy"})", "busy"},
    {"file_permission", Problem::file_problem(FileError::permission("/h/a.json"), "~/a.json"),
     R"({"type":"file","error":{"kind":"permission","file":"/h/a.json"},"file":"~/a.json"})", "permission"},
    {"file_race", Problem::file_problem(FileError::race("/h/a.json"), "~/a.json"),
     R"({"type":"file","error":{"kind":"race","file":"/h/a.json"},"file":"~/a.json"})", "race"},
    {"file_io", Problem::file_problem(FileError::io("/h/a.json"), "~/a.json"),
     R"({"type":"file","error":{"kind":"io","file":"/h/a.json"},"file":"~/a.json"})", "io"},
    {"file_parse", Problem::file_problem(FileError::parse("/h/a.toml", 12), "~/a.toml"),
     R"({"type":"file","error":{"kind":"parse","file":"/h/a.toml","line":12},"file":"~/a.toml"})", "parse"},
    {"file_parse_line_0", Problem::file_problem(FileError::parse("/h/a.toml", 0), "~/a.toml"),
     R"({"type":"file","error":{"kind":"parse","file":"/h/a.toml","line":0},"file":"~/a.toml"})", "shape"},
    {"file_record", Problem::file_problem(FileError::record(), ""),
     R"({"type":"file","error":{"kind":"record"},"file":""})", "record"},
    {"keychain", Problem::keychain(), R"({"type":"keychain"})", "keychain"},
    {"no_key", Problem::no_key(), R"({"type":"noKey"})", "no_key"},
    {"refused", Problem::refused(), R"({"type":"refused"})", "refused"},
    {"blocked", Problem::blocked(), R"({"type":"blocked"})", "blocked"},
};

class ProblemForms : public testing::TestWithParam<ProblemCase> {};

TEST_P(ProblemForms, JsonKeysInOrderAndLogName) {
  EXPECT_EQ(problem_to_json(GetParam().problem).dump(), GetParam().json);
  EXPECT_EQ(problem_log_name(GetParam().problem), GetParam().log_name);
}

INSTANTIATE_TEST_SUITE_P(Variants, ProblemForms, testing::ValuesIn(kProblems),
                         [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

TEST(ProblemForms, ParseLineIsAJsonInteger) {
  const Json j = problem_to_json(Problem::file_problem(FileError::parse("/x", 18446744073709551615ull), "/x"));
  EXPECT_TRUE(j["error"]["line"].is_number_unsigned());
  EXPECT_EQ(j["error"]["line"].get<std::uint64_t>(), 18446744073709551615ull);
}

TEST(ProblemForms, RecordProblemNeverNamesAFile) {
  EXPECT_EQ(problem_to_json(Problem::file_problem(FileError::record(), "~/stray")).dump(),
            R"({"type":"file","error":{"kind":"record"},"file":""})");
}

class Outcome : public testing::Test {
 protected:
  Outcome() {
    logger_.log_dir = dir_ / "logs";
    logger_.home_pattern = build_home_pattern("/home/ann");
  }
  // The last line without its time stamp.
  std::string last_line() {
    const auto lines = test::split_lines(test::read_file(logger_.log_dir / "desktop.log"));
    return lines.empty() ? "" : lines.back().substr(25);
  }
  test::TempDir dir_;
  Logger logger_;
};

TEST_F(Outcome, SuccessIsInfoWithResultOk) {
  log_outcome(logger_, "connect", {{"tool", "cc"}, {"model", "claude-x"}}, std::nullopt);
  EXPECT_EQ(last_line(), "INFO connect tool=cc model=claude-x result=ok");
}

TEST_F(Outcome, WithoutCallerFieldsOnlyTheResult) {
  log_outcome(logger_, "key_save", {}, std::nullopt);
  EXPECT_EQ(last_line(), "INFO key_save result=ok");
  log_outcome(logger_, "key_save", {}, Problem::keychain());
  EXPECT_EQ(last_line(), "ERROR key_save result=failed problem=keychain");
}

TEST_F(Outcome, ParseFailureCarriesFileAndLineWithHomeAsTilde) {
  log_outcome(logger_, "connect", {{"tool", "cc"}, {"model", "m"}},
              Problem::file_problem(FileError::parse("/home/ann/.claude/settings.json", 12), "~/.claude/settings.json"));
  EXPECT_EQ(last_line(), "ERROR connect tool=cc model=m result=failed problem=parse file=~/.claude/settings.json line=12");
}

TEST_F(Outcome, ShapeFailureHasAFileAndNoLine) {
  log_outcome(logger_, "restore", {{"tool", "cx"}},
              Problem::file_problem(FileError::parse("/home/ann/.codex/config.toml", 0), "~/.codex/config.toml"));
  EXPECT_EQ(last_line(), "ERROR restore tool=cx result=failed problem=shape file=~/.codex/config.toml");
}

TEST_F(Outcome, RecordFailureHasNoFile) {
  log_outcome(logger_, "restore", {{"tool", "cx"}}, Problem::file_problem(FileError::record(), ""));
  EXPECT_EQ(last_line(), "ERROR restore tool=cx result=failed problem=record");
}

TEST_F(Outcome, SystemErrorsCarryTheFullPath) {
  for (auto [error, name] : {std::pair{FileError::permission("/etc/x y"), "permission"},
                             std::pair{FileError::race("/etc/x y"), "race"}, std::pair{FileError::io("/etc/x y"), "io"}}) {
    log_outcome(logger_, "connect", {}, Problem::file_problem(error, "/etc/x y"));
    EXPECT_EQ(last_line(), std::string("ERROR connect result=failed problem=") + name + " file=\"/etc/x y\"");
  }
}

TEST_F(Outcome, ApiProblemLogsItsCode) {
  log_outcome(logger_, "rewrite_key", {{"tool", "oc"}}, Problem::api(ApiFailure::expired));
  EXPECT_EQ(last_line(), "ERROR rewrite_key tool=oc result=failed problem=expired");
  log_outcome(logger_, "cherry_import", {{"tool", "ch"}}, Problem::no_key());
  EXPECT_EQ(last_line(), "ERROR cherry_import tool=ch result=failed problem=no_key");
}

}  // namespace
}  // namespace vc
