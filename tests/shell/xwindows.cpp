// A test helper that looks at a program's X11 windows and acts on them as a user would:
//   xwindows list <pid>          one JSON object per top-level window of that process
//   xwindows close <window-id>   asks the window to close (WM_DELETE_WINDOW)
//   xwindows iconify <window-id> minimizes it
//   xwindows first-text <pid>    waits for dark pixels (text) on a light page in the process's
//                                viewable window titled "Tovimar"; prints the epoch time in ms
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

Display* display;

std::vector<unsigned char> property(Window w, const char* name, Atom type, unsigned long* count = nullptr) {
  Atom atom = XInternAtom(display, name, False);
  Atom actual;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  std::vector<unsigned char> out;
  if (XGetWindowProperty(display, w, atom, 0, 1 << 16, False, type, &actual, &format, &items, &after, &data) ==
          Success &&
      data) {
    std::size_t size = items * (format == 32 ? sizeof(long) : format / 8);
    out.assign(data, data + size);
    XFree(data);
  }
  if (count) *count = items;
  return out;
}

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

void collect(Window w, long pid, std::vector<Window>& out) {
  unsigned long n = 0;
  auto pidData = property(w, "_NET_WM_PID", XA_CARDINAL, &n);
  if (n == 1 && *reinterpret_cast<long*>(pidData.data()) == pid) {
    out.push_back(w);
    return;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, w, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collect(children[i], pid, out);
  if (children) XFree(children);
}

void list(long pid) {
  std::vector<Window> windows;
  collect(DefaultRootWindow(display), pid, windows);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  for (Window w : windows) {
    auto name = property(w, "_NET_WM_NAME", utf8);
    XWindowAttributes attrs;
    XGetWindowAttributes(display, w, &attrs);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, w, attrs.root, 0, 0, &x, &y, &child);
    unsigned long n = 0;
    auto states = property(w, "_NET_WM_STATE", XA_ATOM, &n);
    std::string stateList;
    for (unsigned long i = 0; i < n; ++i) {
      char* atomName = XGetAtomName(display, reinterpret_cast<Atom*>(states.data())[i]);
      stateList += (i ? "," : "") + jsonText(atomName ? atomName : "");
      if (atomName) XFree(atomName);
    }
    unsigned long wmCount = 0;
    auto wmState = property(w, "WM_STATE", XInternAtom(display, "WM_STATE", False), &wmCount);
    long iconic = wmCount > 0 ? *reinterpret_cast<long*>(wmState.data()) : -1;
    std::printf("{\"id\": %lu, \"title\": %s, \"viewable\": %s, \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, "
                "\"wmState\": %ld, \"netState\": [%s]}\n",
                w, jsonText(std::string(name.begin(), name.end())).c_str(),
                attrs.map_state == IsViewable ? "true" : "false", x, y, attrs.width, attrs.height, iconic,
                stateList.c_str());
  }
}

void sendClose(Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, w, False, NoEventMask, &event);
  XFlush(display);
}

long long nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

int firstText(long pid) {
  XSetErrorHandler(ignoreErrors);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  long long deadline = nowMs() + 30000;
  while (nowMs() < deadline) {
    std::vector<Window> windows;
    collect(DefaultRootWindow(display), pid, windows);
    for (Window w : windows) {
      auto name = property(w, "_NET_WM_NAME", utf8);
      XWindowAttributes attrs;
      if (std::string(name.begin(), name.end()) != "Tovimar" || !XGetWindowAttributes(display, w, &attrs) ||
          attrs.map_state != IsViewable)
        continue;
      // The upper middle of the window, where a page's heading sits (a centred card's, or the
      // start of a left-aligned page for narrow windows).
      int width = attrs.width < 480 ? attrs.width : 480, height = attrs.height < 400 ? attrs.height : 400;
      int left = (attrs.width - width) / 2;
      XImage* image = XGetImage(display, w, left, 0, width, height, AllPlanes, ZPixmap);
      if (!image) continue;
      // Text: a few dark pixels on a light page background that covers most of the area
      // (every other pixel of every other row is enough to see a line of text).
      long dark = 0, page = 0, seen = 0;
      for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
          unsigned long p = XGetPixel(image, x, y);
          unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
          if (r < 128 && g < 128 && b < 128) ++dark;
          if (r >= 240 && g >= 240 && b >= 240) ++page;
          ++seen;
        }
      XDestroyImage(image);
      bool text = dark >= 20 && page > seen / 2;
      if (text) {
        std::printf("%lld\n", nowMs());
        return 0;
      }
    }
    XSync(display, False);
    struct timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xwindows list <pid> | close <id> | iconify <id>\n");
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  std::string command = argv[1];
  if (command == "list") list(std::strtol(argv[2], nullptr, 10));
  else if (command == "close") sendClose(std::strtoul(argv[2], nullptr, 10));
  else if (command == "first-text") return firstText(std::strtol(argv[2], nullptr, 10));
  else if (command == "iconify") XIconifyWindow(display, std::strtoul(argv[2], nullptr, 10), DefaultScreen(display));
  else return 2;
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
