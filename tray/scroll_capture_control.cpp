/*
 * Carries one scrolling capture from the user's request to the finished picture in the editor.
 * Start goes straight to Begin, or first asks the desktop to share the screen and continues in
 * OnShareAnswer. Begin places the control window and creates the run, whose reports pass through
 * Post to ShowStatus and Ended on the main thread. The over flag marks a finished capture, so that
 * later statuses are ignored. Each path that finishes the capture calls the host's
 * ScrollCaptureEnded as its last step.
 */
#include "tray/scroll_capture_control.h"

#include "capture/capture_geometry.h"
#include "capture/editor_window.h"
#include "capture/scroll_control_window.h"
#include "platform/capabilities.h"
#include "platform/desktop_layout.h"
#include "platform/log.h"
#include "platform/scroll_input.h"
#include "session/take_preferences.h"
#include "settings/app_pref.h"
#include "ui/monitor_place.h"
#include "ui/theme_manager.h"

#include <wx/app.h>
#include <wx/image.h>

#include <algorithm>

namespace {

// Pixels between the area and the control window.
const int kGap = 8;

// The wheel over the middle of the area, on the capture's thread.
class WheelOverArea : public AreaScroller {
 public:
  // The middle is worked out once with whole-number division: left 100 and width 301 give 250.
  // Begin passes the area already shortened for the control window, so the wheel turns over the
  // part that is captured.
  WheelOverArea(std::unique_ptr<platform::ScrollInput> input, const platform::Rect& area)
      : input(std::move(input)), middle{area.left + area.width / 2, area.top + area.height / 2} {}
  bool Turn(int notches, bool horizontal) override {
    return input->Turn(middle, notches, horizontal);
  }

 private:
  std::unique_ptr<platform::ScrollInput> input;
  const platform::Point middle;
};

// Turns four-byte pixels with blue first into wxImage's three bytes with red first, dropping the
// fourth. The image is created uncleared (false) because the loop writes every pixel. Each row's
// start is asked for anew, so the rows need not lie back to back.
wxImage ImageOf(const platform::Picture& picture) {
  wxImage image(picture.width, picture.height, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* in = picture.Row(y);
    for (int x = 0; x < picture.width; ++x, in += 4, out += 3)
      out[0] = in[2], out[1] = in[1], out[2] = in[0];
  }
  return image;
}

// The order decides which note wins when several apply: being out of reach comes first, as the
// user must scroll back. The note on changing parts is reached only outside manual mode.
wxString NoteOf(const ScrollStatus& s) {
  if (s.outOfReach)
    return ::GetLabel("Scrolled too far at once: scroll back a little, then slower.");
  if (s.mode == ScrollMode::Manual && !s.manualBecause.empty())
    return wxString::Format(::GetLabel("Scroll the page yourself (%s), then Stop."),
                            wxString::FromUTF8(s.manualBecause));
  if (s.mode == ScrollMode::Manual) return ::GetLabel("Scroll the page yourself, then Stop.");
  if (s.changesByItself)
    return ::GetLabel("Part of the area changes by itself: it is kept as first seen.");
  return ::GetLabel("Scrolling by itself...");
}

}  // namespace

wxString ScrollEndText(const ScrollStatus& status, int width, int height) {
  const wxString size = wxString::Format(::GetLabel("%d x %d pixels"), width, height);
  switch (status.end) {
    case ScrollEnd::PageEnd:
      return wxString::Format(::GetLabel("The end of the page was reached: %s."), size);
    case ScrollEnd::LengthLimit:
      // The limit named is the default of StitchOptions. Begin gives its own options only an axis,
      // so a limit set there would have to be passed on to this text too.
      return wxString::Format(
          ::GetLabel("The picture reached the length limit of %s pixels and ends there: %s."),
          GroupedDigits(stitch::StitchOptions().lengthLimit), size);
    case ScrollEnd::AreaChanged:
      return wxString::Format(::GetLabel("The captured area changed its size; the picture ends there: %s."),
                              size);
    case ScrollEnd::Lost:
      return wxString::Format(
          ::GetLabel("The area could no longer be captured; the picture ends there: %s."), size);
    case ScrollEnd::LostTrack:
      return wxString::Format(
          ::GetLabel("The page moved further than the capture could follow; the picture ends "
                     "there: %s."),
          size);
    // Listed instead of using a default, so that compilers which check enum switches can point out
    // a new ScrollEnd without a text.
    case ScrollEnd::Running:
    case ScrollEnd::Stopped:
    case ScrollEnd::Cancelled:
      break;
  }
  return wxString::Format(::GetLabel("Scrolling capture: %s."), size);
}

ScrollCaptureControl::ScrollCaptureControl(Host& host, NWAppPref& prefs, const platform::Rect& area)
    : host(host), prefs(prefs), area(area) {}

ScrollCaptureControl::~ScrollCaptureControl() {
  // The run's thread is ended (and its report dropped) before the window
  // it reports to goes.
  run.reset();
  // Ended sets window to null after destroying it, so a capture that ran to its end does not
  // destroy it twice.
  if (window) window->Destroy();
  host.ShowScrollStatus(wxString());
}

// CallAfter queues the work for the main thread's event loop, where it may run after this object
// is gone. The weak pointer is checked before this is used, and the work is then dropped.
void ScrollCaptureControl::Post(std::function<void(ScrollCaptureControl&)> work) {
  std::weak_ptr<int> living = alive;
  wxTheApp->CallAfter([this, living, work] {
    if (living.lock()) work(*this);
  });
}

void ScrollCaptureControl::Start() {
  if (!platform::ScreenCast::Needed()) return Begin();
  // The desktop shares the screen (the permission kept from the last time
  // lets it share without asking); the pointer stays out of the pictures.
  platform::ScreenCastRequest request = ReadShareRequest(prefs, false);
  request.cursorVisible = false;
  host.ShowScrollStatus(::GetLabel("Scrolling capture: waiting for the desktop to share the screen"));
  // While the question is open there is no run yet; Stop and Cancel tell waiting from capturing by
  // that.
  shareQuestion = platform::ScreenCast::Ask(
      request, [this](platform::ScreenCastStart started) { OnShareAnswer(started); });
}

void ScrollCaptureControl::OnShareAnswer(platform::ScreenCastStart& started) {
  // The question is answered, so Cancel must no longer take it for an open one.
  shareQuestion.reset();
  RecordingStart shared;
  cast = TakeSharedScreen(prefs, started, false, shared);
  if (!cast) {
    over = true;
    // A refusal by the user needs no message; other failures show the text left in shared.
    if (!started.cancelled) host.ShowMessage(shared.message);
    host.ScrollCaptureEnded();
    return;
  }
  Begin();
}

void ScrollCaptureControl::Begin() {
  platform::Rect grabbed = area;
  // Where the program cannot place windows, window stays null and ShowStatus points to the tray's
  // menu instead.
  if (platform::Capabilities().placeWindows) {
    window = new ScrollControlWindow(host.Parent(), {[this] { Stop(); }, [this] { Cancel(); },
                                                     [this] {
                                                       // The run is created only after this window, so the
                                                       // callback checks for it.
                                                       if (run) run->ScrollByHand();
                                                     }});
    // Beside the area on its monitor; where no side has room, over the
    // area's bottom rows, which are then left out of the capture.
    const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
    const wxRect onScreen = ToolkitRect(layout, area);
    const wxRect monitor = ToolkitRect(layout, layout.MonitorOf(area).area);
    const wxSize size = window->GetSize();
    if (std::optional<wxPoint> at = BesideArea(onScreen, size, monitor, kGap)) {
      window->Move(*at);
    } else {
      // GetRight and GetBottom name the last pixel inside, hence the + 1. With the area's right
      // edge at 499, a width of 200 and the gap of 8, the window starts at 292 and leaves 8
      // columns free.
      window->Move(onScreen.GetRight() + 1 - size.x - kGap, onScreen.GetBottom() + 1 - size.y - kGap);
      // The window's height and a gap above and below it, scaled from toolkit units to the area's
      // pixels: a height of 60 at scale 2 covers (60 + 16) * 2 = 152 rows. At least one row is
      // kept when the area is lower than that.
      const int covered = (size.y + 2 * kGap) * layout.Scale();
      grabbed.height = std::max(1, grabbed.height - covered);
    }
    window->ShowWithoutActivating();
  }
  // cast keeps the ownership and the opener only borrows it. Null means that no sharing was
  // needed, and the opener then connects to the screen itself.
  platform::ScreenCast* shared = cast.get();
  run = std::make_unique<ScrollCaptureRun>(
      [shared, grabbed] {
        ScrollCaptureRun::Opened opened;
        std::unique_ptr<platform::ScreenConnection> screen =
            shared ? shared->OpenConnection() : platform::ScreenConnection::Open();
        if (screen) opened.source = std::make_unique<ScreenAreaSource>(std::move(screen), grabbed);
        std::string why;
        // Without an input to turn the wheel, the scroller stays null and the reason is handed on
        // in its place.
        if (std::unique_ptr<platform::ScrollInput> input = platform::ScrollInput::Open(&why))
          opened.scroller = std::make_unique<WheelOverArea>(std::move(input), grabbed);
        else
          opened.manualBecause = why;
        return opened;
      },
      stitch::StitchOptions{stitch::Axis::Either},
      [this](const ScrollStatus& status) {
        Post([status](ScrollCaptureControl& self) { self.ShowStatus(status); });
      },
      [this](const ScrollStatus& status, platform::Picture picture) {
        // A std::function must be copyable, so the picture travels in a shared pointer: copies of
        // the callback share the pixels, and Ended takes them out once.
        auto kept = std::make_shared<platform::Picture>(std::move(picture));
        Post([status, kept](ScrollCaptureControl& self) { self.Ended(status, std::move(*kept)); });
      });
  // A default status fills the window and the tray's line before the run's first report.
  ScrollStatus first;
  ShowStatus(first);
}

void ScrollCaptureControl::ShowStatus(const ScrollStatus& status) {
  // A status handled after the end would bring back the tray's line that Ended has cleared.
  if (over) return;
  if (status.mode == ScrollMode::Manual && !byHandLogged) {
    byHandLogged = true;
    platform::LogLine("scrolling capture: scrolled by hand" +
                      (status.manualBecause.empty() ? "" : ": " + status.manualBecause));
  }
  if (status.changesByItself && !changingLogged) {
    changingLogged = true;
    platform::LogLine("scrolling capture: part of the area changes by itself");
  }
  const int length = std::max(0, status.length);
  if (window) window->ShowProgress(length, NoteOf(status), status.mode == ScrollMode::Automatic);
  wxString line = wxString::Format(::GetLabel("Scrolling capture: %s px"), GroupedDigits(length));
  // Without the control window, the tray's menu ends the capture.
  if (!window) line += " - " + ::GetLabel("choose Capture Scrolling again to stop");
  host.ShowScrollStatus(line);
}

void ScrollCaptureControl::Stop() {
  if (run) return run->Stop();
  // Nothing was captured yet: the desktop's question is taken back.
  Cancel();
}

// With a run, the host is told later, when the run's end arrives in Ended. With only a question
// open no such report will come, so the capture is finished here.
void ScrollCaptureControl::Cancel() {
  if (run) run->Cancel();
  if (shareQuestion) {
    // The desktop's question is taken away.
    shareQuestion.reset();
    over = true;
    host.ScrollCaptureEnded();
  }
}

void ScrollCaptureControl::Ended(const ScrollStatus& status, platform::Picture picture) {
  over = true;
  if (window) {
    window->Destroy();
    window = nullptr;
  }
  host.ShowScrollStatus(wxString());
  // The shared screen is given up before the editor opens. A cancelled capture skips the editor
  // and all messages, but the host is still told below.
  cast.reset();
  if (status.end != ScrollEnd::Cancelled) {
    if (picture.width < 1 || picture.height < 1) {
      host.ShowMessage(::GetLabel("The area could not be captured."));
    } else {
      // Made before the picture is emptied further down, as it needs its width and height.
      wxString note = ScrollEndText(status, picture.width, picture.height);
      if (status.changesByItself)
        note += " " + ::GetLabel("Part of the area changed by itself: it is kept as first seen.");
      platform::LogLine("scrolling capture: " + std::string(note.utf8_str()));
      EditorPicture shown;
      shown.picture = ImageOf(picture);
      picture = platform::Picture();  // the memory goes before the editor's copy is made
      shown.name = ::GetLabel("Scrolling capture");
      shown.keptNowhere = true;
      shown.note = note;
      NWEditorFrame::Open(host.Parent(), std::move(shown));
      // An end the user did not choose is told as well.
      if (status.end != ScrollEnd::PageEnd && status.end != ScrollEnd::Stopped) host.Tell(note);
    }
  }
  host.ScrollCaptureEnded();
}
