// The tray command menu: built on first use and kept for the program's life,
// so that every click shows the same menu object.
#pragma once

class wxMenu;

wxMenu* GetTrayMenu();
