// The command error: what a failed command sends to the page, and its log name.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace vc {

using Json = nlohmann::ordered_json;

enum class ApiFailure { bad, off, expired, quota, denied, balance, model, net, busy };

const char* api_failure_code(ApiFailure f);

enum class FileErrorKind { permission, race, io, parse, record };

// The word a kind goes by in a file error's JSON form.
const char* file_error_kind_word(FileErrorKind k);

struct FileError {
  FileErrorKind kind = FileErrorKind::io;
  std::string file;       // full path text; empty for record
  std::uint64_t line = 0; // parse only: 1-based line, 0 when the failure has no line

  static FileError permission(std::string f) { return {FileErrorKind::permission, std::move(f), 0}; }
  static FileError race(std::string f) { return {FileErrorKind::race, std::move(f), 0}; }
  static FileError io(std::string f) { return {FileErrorKind::io, std::move(f), 0}; }
  static FileError parse(std::string f, std::uint64_t line) { return {FileErrorKind::parse, std::move(f), line}; }
  static FileError record() { return {FileErrorKind::record, {}, 0}; }
  bool operator==(const FileError&) const = default;
};

struct Problem {
  enum class Type { api, file, keychain, noKey, refused, blocked };
  Type type = Type::refused;
  ApiFailure fail = ApiFailure::net;  // api only
  FileError error;                    // file only
  std::string file;                   // file only: display form of error.file, empty for record

  static Problem api(ApiFailure f) { Problem p; p.type = Type::api; p.fail = f; return p; }
  static Problem file_problem(FileError e, std::string display) {
    Problem p; p.type = Type::file; p.error = std::move(e); p.file = std::move(display); return p;
  }
  static Problem keychain() { Problem p; p.type = Type::keychain; return p; }
  static Problem no_key() { Problem p; p.type = Type::noKey; return p; }
  static Problem refused() { Problem p; p.type = Type::refused; return p; }
  static Problem blocked() { Problem p; p.type = Type::blocked; return p; }
  bool operator==(const Problem&) const = default;
};

Json file_error_to_json(const FileError& e);
Json problem_to_json(const Problem& p);
// The snake_case name under which a problem stands in log lines and report codes.
std::string problem_log_name(const Problem& p);

}  // namespace vc
