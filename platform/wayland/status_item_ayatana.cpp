#include "platform/wayland/status_item_ayatana.h"

#include <gtk/gtk.h>

#include <algorithm>
// The library's header declares deprecated GTK calls of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libayatana-appindicator/app-indicator.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {

class AyatanaStatusItem : public StatusItem {
 public:
  AyatanaStatusItem(const std::string& id, std::function<void(int)> onCommand)
      : onCommand(std::move(onCommand)),
        indicator(app_indicator_new(id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)) {
    // Without a host the library falls back to an X11 tray icon, which a
    // Wayland session cannot show (GTK only complains): the user is told
    // instead, and the item appears once a host comes.
    AppIndicatorClass* kind = APP_INDICATOR_GET_CLASS(indicator);
    kind->fallback = [](AppIndicator*) -> GtkStatusIcon* { return nullptr; };
    kind->unfallback = [](AppIndicator*, GtkStatusIcon*) {};
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  }

  ~AyatanaStatusItem() override {
    for (guint source : pending) g_source_remove(source);
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator);
    DestroyMenu(menu);
  }

  void SetIcon(const std::string& iconPath, const std::string& title) override {
    // Hosts look the icon up by name in the item's own theme folder, which
    // must be absolute: the host runs elsewhere.
    gchar* absolute = g_canonicalize_filename(iconPath.c_str(), nullptr);
    gchar* folder = g_path_get_dirname(absolute);
    gchar* file = g_path_get_basename(absolute);
    g_free(absolute);
    std::string name = file;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    // The icon changes several times a second while recording: only what
    // changed goes out to the host.
    if (folder != themeFolder) {
      themeFolder = folder;
      app_indicator_set_icon_theme_path(indicator, folder);
    }
    app_indicator_set_icon_full(indicator, name.c_str(), title.c_str());
    if (title != shownTitle) {
      shownTitle = title;
      app_indicator_set_title(indicator, title.c_str());
    }
    g_free(folder);
    g_free(file);
  }

  bool Hosted() const override {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
  }

  void SetMenu(const std::vector<StatusMenuEntry>& entries) override {
    GtkWidget* old = menu;
    actions.clear();
    menu = BuildMenu(entries);
    // Held by the item as long as the item lives: the library lets go of
    // (and may destroy) the menu it was given when it is done with it.
    g_object_ref_sink(menu);
    gtk_widget_show_all(menu);
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    DestroyMenu(old);
  }

 private:
  struct Action {
    AyatanaStatusItem* item;
    int id;
  };

  static void DestroyMenu(GtkWidget* built) {
    if (!built) return;
    gtk_widget_destroy(built);
    g_object_unref(built);
  }

  GtkWidget* BuildMenu(const std::vector<StatusMenuEntry>& entries) {
    GtkWidget* built = gtk_menu_new();
    for (const StatusMenuEntry& entry : entries) {
      GtkWidget* widget = entry.separator ? gtk_separator_menu_item_new()
                                          : gtk_menu_item_new_with_label(entry.label.c_str());
      if (!entry.submenu.empty()) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), BuildMenu(entry.submenu));
      } else if (!entry.separator) {
        actions.push_back(std::make_unique<Action>(Action{this, entry.id}));
        g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), actions.back().get());
      }
      gtk_widget_set_sensitive(widget, entry.enabled);
      gtk_menu_shell_append(GTK_MENU_SHELL(built), widget);
    }
    return built;
  }

  // The menu is driven over D-Bus from inside the main loop's dispatch; the
  // command, which may open modal windows, runs from the loop afterwards.
  static void OnActivate(GtkMenuItem*, gpointer data) {
    auto* action = static_cast<Action*>(data);
    AyatanaStatusItem* item = action->item;
    auto* call = new Action(*action);
    item->pending.push_back(g_idle_add_full(G_PRIORITY_DEFAULT, RunCommand, call,
                                            [](gpointer p) { delete static_cast<Action*>(p); }));
  }

  static gboolean RunCommand(gpointer data) {
    auto* call = static_cast<Action*>(data);
    AyatanaStatusItem* item = call->item;
    const guint self = g_source_get_id(g_main_current_source());
    item->pending.erase(std::remove(item->pending.begin(), item->pending.end(), self),
                        item->pending.end());
    if (item->onCommand) item->onCommand(call->id);
    return G_SOURCE_REMOVE;
  }

  std::function<void(int)> onCommand;
  AppIndicator* indicator;
  GtkWidget* menu = nullptr;
  std::string themeFolder, shownTitle;
  std::vector<std::unique_ptr<Action>> actions;
  std::vector<guint> pending;  // queued commands, dropped with the item
};

}  // namespace

std::unique_ptr<StatusItem> OpenAyatanaStatusItem(const std::string& id,
                                                  std::function<void(int)> onCommand) {
  return std::make_unique<AyatanaStatusItem>(id, std::move(onCommand));
}

}  // namespace platform
