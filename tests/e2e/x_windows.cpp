// Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include "e2e/window_titles.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vc::e2e {

std::vector<std::string> window_titles(pid_t pid) {
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return titles;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  const Atom name_atom = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (pid_atom != None && name_atom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) != Success || !data) continue;
      const auto owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
      if (owner != pid) continue;
      data = nullptr;
      if (XGetWindowProperty(display, children[i], name_atom, 0, 1024, False, utf8, &type, &format, &items, &after,
                             &data) == Success && data) {
        titles.emplace_back(reinterpret_cast<char*>(data), items);
        XFree(data);
      }
    }
  }
  if (children) XFree(children);
  XCloseDisplay(display);
  return titles;
}

}  // namespace vc::e2e
