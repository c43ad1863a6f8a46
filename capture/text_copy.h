// Copy Text: what a snapshot's picture says, onto the clipboard as plain
// text. The picture is read on the recognizer's own thread (the text
// engine takes a second or so); the codes in it (QR codes, bar codes) are
// read first and, when there are any, their texts are what is copied. A
// notification then shows the first line; a code that holds a web link
// offers to open it in the browser. Nothing leaves the machine.
// User-interface thread.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

enum class TextCopyOutcome {
  Copied,         // the text is on the clipboard: the asker's work is done
  NothingCopied,  // nothing is; the asker tells the user why
};
// The outcome and, when nothing was copied, why (for the user).
using TextCopyFinished = std::function<void(TextCopyOutcome, const wxString& why)>;

// Starts reading `picture`. `finished` runs later on the user-interface
// thread, unless `asker` has expired by then (the window that asked has
// closed: nothing is copied then, nor told). After Copied a notification
// shows the first line, and a code's web link is offered.
void CopyTextOf(const wxImage& picture, std::weak_ptr<const void> asker, TextCopyFinished finished);

// Where the program's notes go (its own icon's balloons on Windows, where
// the toolkit's notifications must not be used): Copy Text's "Text copied"
// goes to `show` with its title. One route for the program; an empty
// function removes it, and the notes are then desktop notifications.
void SetTextCopyNotes(std::function<void(const wxString& title, const wxString& text)> show);

// Checks and loads the chosen languages' models ahead of a CopyTextOf, on
// the recognizer's thread (the overlay of Capture Text opens).
void PrepareTextCopy();
// Ends the recognizer's thread (after the picture it reads, if any) before
// the program's libraries go; what it read then is dropped.
void EndTextCopy();

// The first line of `text` that is not blank, cut to `limit` characters
// (with "…"), for a notification.
wxString FirstLineOf(const wxString& text, size_t limit = 80);

// The program's self-check of a model (talvane --check-text-model PATH):
// prints why it cannot be used and returns 1, or returns 0. A damaged
// network may end the process instead, which is what the check is for.
int CheckTextModelHere(const std::string& path);
