#include "platform/ui/WindowManager.h"

#include <QGuiApplication>
// After Qt's headers: the X11 headers define macros that clash with Qt's names.
#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

Display* XDisplay() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

bool WindowsCanMinimize() {
  Display* display = XDisplay();
  if (display == nullptr) return true;
  // A window manager that follows the desktop conventions names its own window on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool running = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &after, &data) == Success &&
                       data != nullptr && items == 1;
  if (data != nullptr) XFree(data);
  return running;
}

bool DisplayDrawsInHardware() {
  Display* display = XDisplay();
  if (display == nullptr) return true;
  const int screen = DefaultScreen(display);
  // The renderer query of Mesa's drivers, asked only where the screen offers it.
  const char* extensions = glXQueryExtensionsString(display, screen);
  if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_query_renderer") == nullptr) return true;
  const auto query = reinterpret_cast<PFNGLXQUERYRENDERERINTEGERMESAPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
  unsigned int accelerated = 1;
  if (query == nullptr || !query(display, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated))
    return true;
  return accelerated != 0;
}
