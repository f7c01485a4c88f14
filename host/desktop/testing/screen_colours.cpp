// Takes a picture of the whole X display, saves it as PNG and prints how many distinct colours
// it holds: the window test's way to tell a drawn page from an empty window.
//
//   screen_colours OUT.png

#include <gtk/gtk.h>

#include <cstdio>
#include <unordered_set>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : screen_colours OUT.png\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "screen_colours : no display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                  gdk_window_get_height(root));
  if (!picture) return 1;
  std::unordered_set<unsigned> colours;
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(picture); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert(unsigned{p[0]} << 16 | unsigned{p[1]} << 8 | p[2]);
    }
  }
  const bool saved = gdk_pixbuf_save(picture, argv[1], "png", nullptr, nullptr);
  g_object_unref(picture);
  std::printf("%zu\n", colours.size());
  return saved ? 0 : 1;
}
