// Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include "e2e/x_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace vc::e2e {
namespace {

// Calls `each` for every child of the root window whose _NET_WM_PID is `pid`.
void for_windows_of(Display* display, pid_t pid, const std::function<void(Window)>& each) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) != Success || !data) continue;
    const auto owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    if (owner == pid) each(children[i]);
  }
  if (children) XFree(children);
}

}  // namespace

std::vector<std::string> window_titles(pid_t pid) {
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return titles;
  const Atom name_atom = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (name_atom != None) {
    for_windows_of(display, pid, [&](Window window) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, window, name_atom, 0, 1024, False, utf8, &type, &format, &items, &after,
                             &data) == Success && data) {
        titles.emplace_back(reinterpret_cast<char*>(data), items);
        XFree(data);
      }
    });
  }
  XCloseDisplay(display);
  return titles;
}

int close_windows(pid_t pid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  int asked = 0;
  for_windows_of(display, pid, [&](Window window) {
    // Only windows on the screen: GTK's hidden group-leader window carries the pid too.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event)) ++asked;
  });
  XSync(display, False);
  XCloseDisplay(display);
  return asked;
}

}  // namespace vc::e2e
