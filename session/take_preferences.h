// Where a take meets the preferences: the request the engine is handed, the
// desktop's screen-share permission kept between takes, and what a take
// leaves behind for the stop dialog and the preview.
#pragma once

#include "engine/recording_control.h"
#include "engine/recording_request.h"
#include "platform/screen_cast.h"

#include <memory>

class NWAppPref;

// The request for a take of `source`, from the output preferences
// ("Resolution", "Framerate", "Bitrate", "AudioOutput", "AudioBitrate",
// "Sample", "Channels", "ProfileExtension", "MoviePath", "MouseOutput",
// "AudioSource", "AudioDevice", "StopAfter"), stamped with the time of now.
RecordingRequest ReadRecordingRequest(NWAppPref& prefs, const RecordingSource& source);

// Where the desktop shares the screen only on request (Wayland): the request
// for a take of a window or of the screen. A monitor is shared again without
// asking with the permission kept from the last time; a window is asked for
// every time.
platform::ScreenCastRequest ReadShareRequest(NWAppPref& prefs, bool window);
// The desktop's answer to it, made ready for the engine: its permission for
// the next time is kept and saved at once ("ScreenShareToken": a program
// killed later must not make the user answer again); when nothing was
// shared, `result` is refused with the reason for the user; a warning
// otherwise.
std::unique_ptr<platform::ScreenCast> TakeSharedScreen(NWAppPref& prefs,
                                                       platform::ScreenCastStart& started,
                                                       bool window, RecordingStart& result);

// What a take that runs leaves for the stop dialog and the preview: the
// movie's path ("CurrentMovie").
void KeepStartedMovie(NWAppPref& prefs, const RecordingStart& started);
// And once it stopped, the movie's length ("Duration", "hh:mm:ss").
void KeepTakeLength(NWAppPref& prefs, const RecordingFigures& figures);
