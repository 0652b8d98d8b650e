#include "core/diag/problem.hpp"

namespace vc {

const char* api_failure_code(ApiFailure f) {
  switch (f) {
    case ApiFailure::bad: return "bad";
    case ApiFailure::off: return "off";
    case ApiFailure::expired: return "expired";
    case ApiFailure::quota: return "quota";
    case ApiFailure::denied: return "denied";
    case ApiFailure::balance: return "balance";
    case ApiFailure::model: return "model";
    case ApiFailure::net: return "net";
    case ApiFailure::busy: return "busy";
  }
  return "net";
}

const char* file_error_kind_word(FileErrorKind k) {
  switch (k) {
    case FileErrorKind::permission: return "permission";
    case FileErrorKind::race: return "race";
    case FileErrorKind::io: return "io";
    case FileErrorKind::parse: return "parse";
    case FileErrorKind::record: return "record";
  }
  return "io";
}

Json file_error_to_json(const FileError& e) {
  Json j = Json::object();
  j["kind"] = file_error_kind_word(e.kind);
  if (e.kind == FileErrorKind::record) return j;
  j["file"] = e.file;
  if (e.kind == FileErrorKind::parse) j["line"] = e.line;
  return j;
}

Json problem_to_json(const Problem& p) {
  Json j = Json::object();
  switch (p.type) {
    case Problem::Type::api:
      j["type"] = "api";
      j["fail"] = api_failure_code(p.fail);
      break;
    case Problem::Type::file:
      j["type"] = "file";
      j["error"] = file_error_to_json(p.error);
      // A record failure names no file, whatever the caller passed.
      j["file"] = p.error.kind == FileErrorKind::record ? std::string() : p.file;
      break;
    case Problem::Type::keychain: j["type"] = "keychain"; break;
    case Problem::Type::noKey: j["type"] = "noKey"; break;
    case Problem::Type::refused: j["type"] = "refused"; break;
    case Problem::Type::blocked: j["type"] = "blocked"; break;
  }
  return j;
}

std::string problem_log_name(const Problem& p) {
  switch (p.type) {
    case Problem::Type::api: return api_failure_code(p.fail);
    case Problem::Type::file:
      if (p.error.kind == FileErrorKind::parse) return p.error.line != 0 ? "parse" : "shape";
      return file_error_kind_word(p.error.kind);
    case Problem::Type::keychain: return "keychain";
    case Problem::Type::noKey: return "no_key";
    case Problem::Type::refused: return "refused";
    case Problem::Type::blocked: return "blocked";
  }
  return "refused";
}

}  // namespace vc
