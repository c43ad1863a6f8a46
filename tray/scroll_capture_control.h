// One scrolling capture, from the area picked in the overlay to the tall
// picture in the editor: where the desktop shares the screen only on
// request (Wayland) it asks for the share first; it shows the small control
// window beside the area, runs the capture on its thread (scrolling by
// itself where the session lets it, else by the user's hand) and opens the
// editor on what was stitched. User-interface thread.
#pragma once

#include "capture/scroll_capture.h"
#include "platform/desktop_request.h"
#include "platform/screen.h"
#include "platform/screen_cast.h"

#include <wx/string.h>

#include <memory>

class NWAppPref;
class ScrollControlWindow;
class wxWindow;

class ScrollCaptureControl {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual wxWindow* Parent() = 0;
    // The capture's state in one line, for the tray's tooltip (the status
    // item's title); empty once it ended.
    virtual void ShowScrollStatus(const wxString& line) = 0;
    // A note that needs no answer.
    virtual void Tell(const wxString& text) = 0;
    virtual void ShowMessage(const wxString& text) = 0;
    // The capture is over: the host may let the control go, later (not
    // from inside this call).
    virtual void ScrollCaptureEnded() = 0;
  };

  // `area`: the picked area in device pixels of the desktop.
  ScrollCaptureControl(Host& host, NWAppPref& prefs, const platform::Rect& area);
  ~ScrollCaptureControl();
  ScrollCaptureControl(const ScrollCaptureControl&) = delete;
  ScrollCaptureControl& operator=(const ScrollCaptureControl&) = delete;

  void Start();
  // Ends the capture with what it has (Stop, the command or hot key again).
  void Stop();
  // Ends it and keeps nothing (Cancel, Escape).
  void Cancel();

 private:
  void OnShareAnswer(platform::ScreenCastStart& started);
  void Begin();
  void ShowStatus(const ScrollStatus& status);
  void Ended(const ScrollStatus& status, platform::Picture picture);
  // Runs `work` on the user-interface thread, unless the control is gone.
  void Post(std::function<void(ScrollCaptureControl&)> work);

  Host& host;
  NWAppPref& prefs;
  const platform::Rect area;
  std::unique_ptr<platform::DesktopRequest> shareQuestion;
  std::unique_ptr<platform::ScreenCast> cast;
  ScrollControlWindow* window = nullptr;
  std::unique_ptr<ScrollCaptureRun> run;
  bool over = false;
  bool byHandLogged = false;
  bool changingLogged = false;
  // Lives as long as the control: work posted from the capture's thread
  // checks it before it touches the control.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// The line the editor's status bar shows of how a capture ended.
wxString ScrollEndText(const ScrollStatus& status, int width, int height);
