// Root reads and writes every file whatever its mode, so a simulation run as root (as CI
// runs) would never meet a read-only file. While the application's steps run, the
// calling thread gives up the capabilities that override file modes; the files stay
// root's own, so the application still finds them owned by the user it runs as.
#pragma once

namespace vc::roads {

// Drops the capabilities for this thread until the object goes. A process without them
// (an ordinary user) has nothing to drop; where the system refuses, the steps run with
// whatever the process has.
class ModesBind {
 public:
  ModesBind();
  ~ModesBind();
  ModesBind(const ModesBind&) = delete;
  ModesBind& operator=(const ModesBind&) = delete;

 private:
  bool dropped_ = false;
};

}  // namespace vc::roads
