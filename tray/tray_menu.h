// The tray command menu: built on first use and kept for the program's life,
// so that every click shows the same menu object.
#pragma once

#include "platform/status_item.h"

#include <vector>

class wxMenu;

wxMenu* GetTrayMenu();

// The same menu as a desktop's status item shows it: labels, separators and
// submenus with their command identifiers.
std::vector<platform::StatusMenuEntry> StatusMenuEntries(const wxMenu& menu);
