/* Moving screen content whose every picture can be told apart in a
 * recording, for the Wayland recording benchmark:
 *   counter_content [period-ms [width height]]
 * A window of 8 x 3 cells, each black or white by one bit of a counter that
 * goes up every <period> ms (20 when absent: twice per frame of a 25 fps
 * recording), redrawn whole each time as moving content is. Full screen
 * without a size; with one, the test desktop places it at the top left
 * corner (its title starts as the tests' content window's). A recorded frame
 * cut to the window and scaled down to 8 x 3 pixels (one per cell) gives
 * back the counter (bench/count_pictures.py). Prints "shown" once it is on
 * the screen. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

enum { kColumns = 8, kRows = 3 };
static unsigned counter;

static gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer unused) {
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  (void)unused;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const double level = (counter >> i) & 1 ? 1.0 : 0.0;
    cairo_set_source_rgb(cr, level, level, level);
    const int x = i % kColumns, y = i / kColumns;
    cairo_rectangle(cr, x * w / kColumns, y * h / kRows, (x + 1) * w / kColumns - x * w / kColumns,
                    (y + 1) * h / kRows - y * h / kRows);
    cairo_fill(cr);
  }
  return TRUE;
}

static gboolean Tick(gpointer area) {
  ++counter;
  gtk_widget_queue_draw(GTK_WIDGET(area));
  return G_SOURCE_CONTINUE;
}

static gboolean Shown(GtkWidget* widget, GdkEvent* event, gpointer unused) {
  (void)widget, (void)event, (void)unused;
  printf("shown\n");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char** argv) {
  const int period = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 20;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "lumivex-test-content-counter");
  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(area, "draw", G_CALLBACK(Draw), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(Shown), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (argc > 3 && atoi(argv[2]) > 0 && atoi(argv[3]) > 0) {
    gtk_widget_set_size_request(area, atoi(argv[2]), atoi(argv[3]));
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  } else {
    gtk_window_fullscreen(GTK_WINDOW(window));
  }
  gtk_widget_show_all(window);
  g_timeout_add(period, Tick, area);
  gtk_main();
  return 0;
}
