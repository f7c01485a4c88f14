// The window layer of a build without a window toolkit: the program then always serves
// headless.

#include "desktop/desktop_window.h"

namespace vantrel::desktop {

bool windowToolkitBuilt() {
  return false;
}

std::unique_ptr<DesktopWindow> createDesktopWindow(const WindowSettings&) {
  return nullptr;
}

}  // namespace vantrel::desktop
