// What the desktop session lets the program do, asked for by name wherever a
// feature depends on it. The layers above ask this, never which kind of
// session it is (on Linux the platform decides that once, from the display
// the toolkit opened).
#pragma once

namespace platform {

struct SessionCapabilities {
  // Other programs' windows can be listed, picked and followed.
  bool listWindows = false;
  // The program's windows go where it puts them (an overlay over the whole
  // desktop, markers around a recorded area).
  bool placeWindows = false;
  // Screen pictures are read directly, without asking the desktop.
  bool grabDirectly = false;
  // A recording's pictures come through a cast the desktop streams once the
  // user chose what to share (ScreenCast).
  bool screenCast = false;
  // A still picture of the screen is asked of the desktop, which may ask the
  // user first (AskScreenPicture).
  bool picturesOnRequest = false;
  // The program's icon and menu go to the desktop's panel as a status item
  // (StatusItem); elsewhere the toolkit's tray icon serves.
  bool statusItem = false;
  // Desktop-wide hot keys can be registered.
  bool globalHotKeys = false;
  // A window's painting covers its child windows unless it leaves their
  // places out itself (Windows draws a parent's children over by default;
  // GTK draws them after their parent).
  bool paintCoversChildren = false;
};

// Any thread. The same answer for the life of the process once the toolkit
// has its display; before that (or in a program without windows) what a
// program can do on the X server named by DISPLAY, without the toolkit.
SessionCapabilities Capabilities();

}  // namespace platform
