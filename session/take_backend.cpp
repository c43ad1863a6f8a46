/*
 * Forwards a take's calls to the one RecordingControl it owns and its desktop questions to the
 * platform layer, keeping no other state.
 */
#include "session/take_backend.h"

void EngineTakeBackend::SetEvents(Events events) {
  // The RecordingProblem is dropped because Events::problem takes only the text. An unset callback
  // is skipped, since calling an empty std::function throws.
  control.SetProblemHandler(
      [problem = std::move(events.problem)](RecordingProblem, const wxString& text) {
        if (problem) problem(text);
      });
  control.SetLengthReachedHandler(std::move(events.lengthReached));
  control.SetWindowMovedHandler(std::move(events.windowMoved));
}

bool EngineTakeBackend::ScreenCastNeeded() { return platform::ScreenCast::Needed(); }

bool EngineTakeBackend::MarkersPossible() { return platform::Capabilities().placeWindows; }

std::unique_ptr<platform::DesktopRequest> EngineTakeBackend::AskToShare(
    const platform::ScreenCastRequest& request,
    std::function<void(platform::ScreenCastStart)> answered) {
  return platform::ScreenCast::Ask(request, std::move(answered));
}

std::optional<platform::Rect> EngineTakeBackend::WindowRect(platform::WindowId window) {
  // Each call opens its own connection, so a failure to open gives the same empty result as a
  // window that is gone.
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  if (!screen) return std::nullopt;
  return screen->WindowRect(window);
}

RecordingStart EngineTakeBackend::Start(const RecordingRequest& request,
                                        std::unique_ptr<platform::ScreenCast> cast) {
  return control.StartRecording(request, std::move(cast));
}
