// What the libraries of a recording say goes to the program's log (see
// platform/log.h) rather than to stderr, where it would be lost or shown as
// noise in a terminal.
#pragma once

#include <string>

// Opens the program's log and sends FFmpeg's messages (at FFmpeg's own level,
// info and above unless changed) and the sound libraries' to it. Call once
// at start; false when the log cannot be opened (messages then stay on
// stderr).
bool StartProgramLog();

// Installs the log callback of FFmpeg. Any thread; a second call changes
// nothing.
void RouteFfmpegMessages();
