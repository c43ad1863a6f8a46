// What a take needs of the desktop and of the recording engine. The program's
// own backend (EngineTakeBackend) drives RecordingControl and the platform
// layer; the session's tests put a fake in its place.
#pragma once

#include "engine/followed_window.h"
#include "engine/recording_control.h"
#include "engine/recording_figures.h"
#include "engine/recording_request.h"
#include "platform/desktop_request.h"
#include "platform/screen.h"
#include "platform/screen_cast.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>

class TakeBackend {
 public:
  // What the running take reports. Each runs on one of the engine's threads
  // and must hand its work to the user-interface thread without waiting.
  struct Events {
    std::function<void(const wxString& text)> problem;
    std::function<void()> lengthReached;
    std::function<void()> windowMoved;  // read LastFollowedWindow on the UI thread
  };

  virtual ~TakeBackend() = default;

  // Before the first take.
  virtual void SetEvents(Events events) = 0;
  // Screen pictures come through the desktop's screen cast (Wayland).
  virtual bool ScreenCastNeeded() = 0;
  // The program's windows go where it puts them: markers can stand around
  // the recorded area.
  virtual bool MarkersPossible() = 0;
  // Asks the desktop to share a monitor or a window; `answered` runs on the
  // user-interface thread, unless the returned question was destroyed first.
  virtual std::unique_ptr<platform::DesktopRequest> AskToShare(
      const platform::ScreenCastRequest& request,
      std::function<void(platform::ScreenCastStart)> answered) = 0;
  // Where a window is now, or nothing when it is gone.
  virtual std::optional<platform::Rect> WindowRect(platform::WindowId window) = 0;

  // The engine (RecordingControl), user-interface thread.
  virtual RecordingStart Start(const RecordingRequest& request,
                               std::unique_ptr<platform::ScreenCast> cast) = 0;
  // What went wrong while writing; empty when the movie was written well.
  virtual wxString Stop() = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual RecordingFigures Figures() = 0;
  virtual FollowedWindow LastFollowedWindow() = 0;
};

// The program's backend: the recording engine and the platform layer.
class EngineTakeBackend : public TakeBackend {
 public:
  void SetEvents(Events events) override;
  bool ScreenCastNeeded() override;
  bool MarkersPossible() override;
  std::unique_ptr<platform::DesktopRequest> AskToShare(
      const platform::ScreenCastRequest& request,
      std::function<void(platform::ScreenCastStart)> answered) override;
  std::optional<platform::Rect> WindowRect(platform::WindowId window) override;
  RecordingStart Start(const RecordingRequest& request,
                       std::unique_ptr<platform::ScreenCast> cast) override;
  wxString Stop() override { return control.StopRecording(); }
  void SetPaused(bool paused) override { control.SetPaused(paused); }
  RecordingFigures Figures() override { return control.Figures(); }
  FollowedWindow LastFollowedWindow() override { return control.LastFollowedWindow(); }

 private:
  RecordingControl control;
};
