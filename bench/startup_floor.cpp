// The toolkit's own start-up cost, for bench/startup_vs_gpicview: a GTK 2 program
// with none of quill box's code that maps one top-level window and then idles.
// Usage: startup_floor window | controls | icon
//   window    gtk_init and one empty 1017 x 869 window titled "quill box"
//   controls  the same window holding what quill box shows at start: nine labelled
//             buttons and a pick-only list of 17 entries on a GtkFixed
//   icon      the same window with those controls and, as quill box's, a default
//             icon of eight images (256, 128, 48, 40, 32, 24, 20 and 16 pixels, with
//             alpha), made here in memory: what the toolkit itself does with them
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

struct TFloorButton {
  const char* Caption;
  int Left;
  int Top;
  int Width;
};

constexpr TFloorButton kButtons[] = {
    {"show", 632, 280, 211},   {"download", 632, 408, 211}, {"<--", 632, 336, 75},
    {"-->", 768, 336, 75},     {"<<<", 520, 336, 75},       {">>>", 883, 336, 75},
    {"+", 520, 280, 75},       {"-", 880, 280, 75},
};

void AddControls(GtkWidget* window) {
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  for (const TFloorButton& entry : kButtons) {
    GtkWidget* button = gtk_button_new_with_label(entry.Caption);
    gtk_widget_set_size_request(button, entry.Width, 41);
    gtk_widget_set_sensitive(button, std::strcmp(entry.Caption, "show") == 0);
    gtk_fixed_put(GTK_FIXED(fixed), button, entry.Left, entry.Top);
  }
  GtkWidget* list = gtk_combo_box_new_text();
  for (int i = 0; i < 17; ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "comic-%02d", i);
    gtk_combo_box_append_text(GTK_COMBO_BOX(list), entry);
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(list), 0);
  gtk_widget_set_size_request(list, 260, 36);
  gtk_fixed_put(GTK_FIXED(fixed), list, 16, 296);
  gtk_widget_show_all(fixed);
}

// Eight plain images of the icon's sizes: what the toolkit does with an icon depends
// on its sizes, not on its pixels.
void SetDefaultIcon() {
  GList* list = nullptr;
  for (int side : {256, 128, 48, 40, 32, 24, 20, 16}) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
    gdk_pixbuf_fill(image, 0xc83c3cc0);
    list = g_list_append(list, image);
  }
  gtk_window_set_default_icon_list(list);
  g_list_free_full(list, g_object_unref);
}

}  // namespace

int main(int argc, char** argv) {
  const bool icon = argc > 1 && std::strcmp(argv[1], "icon") == 0;
  const bool controls = icon || (argc > 1 && std::strcmp(argv[1], "controls") == 0);
  if (argc < 2 || (!controls && std::strcmp(argv[1], "window") != 0)) {
    std::fprintf(stderr, "usage: %s window | controls | icon\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  if (icon) SetDefaultIcon();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "quill box");
  gtk_window_set_default_size(GTK_WINDOW(window), 1017, 869);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (controls) AddControls(window);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
