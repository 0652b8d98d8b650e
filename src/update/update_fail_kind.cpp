/*
 * Gives update failures their text names and sorts updater errors into those kinds, so the check
 * and the installation describe the same fault alike.
 */
#include "update/update_fail_kind.hpp"

namespace vc {

const char* update_fail_kind_text(UpdateFailKind kind) {
  switch (kind) {
    case UpdateFailKind::check: return "check";
    case UpdateFailKind::net: return "net";
    case UpdateFailKind::download: return "download";
    case UpdateFailKind::signature: return "signature";
    case UpdateFailKind::install: return "install";
  }
  // Reached only for a value outside the enumeration.
  return "check";
}

UpdateFailKind classify_update_error(const UpdaterError& error, UpdateFailKind default_kind) {
  // Tested first, so a signature failure keeps its kind even if the error also carries an HTTP
  // kind.
  if (error.kind == UpdaterErrorKind::signature) return UpdateFailKind::signature;
  if (error.http && (*error.http == HttpErrorKind::connect || *error.http == HttpErrorKind::timeout))
    return UpdateFailKind::net;
  return default_kind;
}

}  // namespace vc
