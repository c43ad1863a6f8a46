/*
 * Builds the command menu once and copies it into plain entries for a status item. The first
 * GetTrayMenu call creates the rows; later calls return the same object, so a change made to a row
 * stays. StatusMenuEntries only reads the menu it is given: its result shows that moment and has
 * to be made again after a row changes. The command identifiers are the same in both forms.
 */
#include "tray/tray_menu.h"

#include "tray/tray_icon.h"
#include "ui/theme_manager.h"

#include <wx/menu.h>

wxMenu* GetTrayMenu() {
  static wxMenu* trayMenu = nullptr;
  if (trayMenu) return trayMenu;
  auto* menu = new wxMenu;
  menu->Append(ID_CAPTURE_SCREEN, GetLabel("Capture Screen"));
  menu->Append(ID_CAPTURE_REGION, GetLabel("Capture Region"));
  menu->Append(ID_CAPTURE_WINDOW, GetLabel("Capture Window"));
  menu->Append(ID_CAPTURE_SCROLLING, GetLabel("Capture Scrolling"));
  menu->Append(ID_CAPTURE_TEXT, GetLabel("Capture Text"));
  menu->Append(ID_CAPTURE_LAST_REGION, GetLabel("Capture Last Region"));
  menu->AppendSeparator();
  menu->Append(ID_RECORD_SCREEN, GetLabel("Record Screen"));
  menu->Append(ID_RECORD_REGION, GetLabel("Record Region"));
  menu->Append(ID_RECORD_WINDOW, GetLabel("Record Window"));
  menu->Append(ID_RECORD_LAST_REGION, GetLabel("Record Last Region"));
  menu->Append(ID_STOP_RECORD, GetLabel("Stop Record"));
  menu->Append(ID_PAUSE_RECORD, GetLabel("Pause Record"));
  menu->AppendSeparator();
  menu->Append(ID_VIEW_SNAPSHOT, GetLabel("View Snapshot"));
  menu->Append(ID_VIEW_RECORDED, GetLabel("View Recorded"));
  menu->Append(ID_EDIT_PICTURE, GetLabel("Edit Picture..."));
  menu->Append(ID_EDIT_CLIPBOARD, GetLabel("Edit Clipboard Picture"));
  menu->AppendSeparator();
  menu->Append(ID_PREFERENCES, GetLabel("Preferences..."));
  menu->AppendSeparator();
  auto* help = new wxMenu;
  help->Append(ID_HOMEPAGE, GetLabel("Homepage"));
  help->Append(ID_ABOUT, GetLabel("About"));
  menu->AppendSubMenu(help, GetLabel("Help"));
  menu->AppendSeparator();
  menu->Append(ID_QUIT, GetLabel("Quit"));
  // Set only once every row is in place. The labels are looked up on this one pass, not on later
  // calls.
  trayMenu = menu;
  return trayMenu;
}

std::vector<platform::StatusMenuEntry> StatusMenuEntries(const wxMenu& menu) {
  std::vector<platform::StatusMenuEntry> entries;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    platform::StatusMenuEntry entry;
    entry.id = item->GetId();
    entry.separator = item->IsSeparator();
    entry.enabled = item->IsEnabled();
    // GetItemLabelText drops mnemonic marks and accelerator text: "&Quit\tCtrl+Q" would give
    // "Quit". A separator's label is left unset.
    if (!entry.separator) entry.label = item->GetItemLabelText().utf8_string();
    // Recurses, so Help becomes one entry holding Homepage and About.
    if (const wxMenu* submenu = item->GetSubMenu()) entry.submenu = StatusMenuEntries(*submenu);
    entries.push_back(std::move(entry));
  }
  return entries;
}
