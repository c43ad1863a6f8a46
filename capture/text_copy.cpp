#include "capture/text_copy.h"

#include "capture/screen_dialog.h"

#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/self_check.h"
#include "ui/message_box.h"
#include "ui/text_languages_choice.h"
#include "ui/theme_manager.h"
#if LUMIVEX_TEXT_RECOGNITION
#include "recognize/code_reader.h"
#include "recognize/model_checks.h"
#include "recognize/selection_reader.h"
#endif

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/notifmsg.h>

#include <cstdio>

namespace {

// A large model (Chinese, 20 MB and more) loads in a few seconds on a slow
// machine; a check that takes this long has hung.
constexpr int kModelCheckSeconds = 60;

std::function<void(const wxString&, const wxString&)>& NoteRoute() {
  static std::function<void(const wxString&, const wxString&)> route;
  return route;
}

void Tell(const wxString& title, const wxString& text) {
  if (NoteRoute()) return NoteRoute()(title, text);
  wxNotificationMessage note(title, text);
  note.SetFlags(wxICON_INFORMATION);
  // Without a notification service the box says it instead.
  if (!note.Show(wxNotificationMessage::Timeout_Auto)) ShowMessageBox(title + ": " + text);
}

// Puts `text` on the clipboard as plain text, offered for as long as the
// program runs. False when the clipboard is busy.
bool PutTextOnClipboard(const wxString& text) {
  if (!wxTheClipboard->Open()) return false;
  const bool put = wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
  return put;
}

// The link a code held: once the overlay has gone, the user may open it in
// the browser, through the same launcher as the home page. Only web links
// get here (IsWebLink).
void OfferLink(const wxString& link) {
  PointerMonitorMessageDialog box(
      nullptr,
      wxString::Format(::GetLabel("The code holds a link:\n\n%s\n\nIt is on the clipboard. Open it "
                                  "in the browser?"),
                       link),
      "Message", wxYES_NO | wxNO_DEFAULT | wxCENTRE);
  box.SetYesNoLabels(::GetLabel("Open in Browser"), ::GetLabel("Close"));
  box.SetEscapeId(wxID_NO);  // Escape closes, as the box has no Cancel
  if (box.ShowModal() != wxID_YES) return;
  ReportIfNotStarted(platform::OpenWithDefaultHandler(link));
}

#if LUMIVEX_TEXT_RECOGNITION

std::string LoadInChild(const std::string& path) {
  const platform::SelfCheck check =
      platform::RunSelfCheck({"--check-text-model", path}, kModelCheckSeconds * 1000);
  using Outcome = platform::SelfCheck::Outcome;
  switch (check.outcome) {
    case Outcome::Passed:
      return "";
    case Outcome::Failed: {
      wxString why = wxString::FromUTF8(check.output).Trim().Trim(false);
      return why.empty() ? "the text engine could not load it" : why.utf8_string();
    }
    case Outcome::Stopped:
      return "the text engine stopped while loading it";
    case Outcome::TimedOut:
      return "the text engine did not finish loading it within " +
             std::to_string(kModelCheckSeconds) + " s";
    case Outcome::NotStarted:
      break;
  }
  // Without a child to ask, the model is loaded here after the check of its
  // layout alone, as before there was a child.
  platform::LogLine("The text language data " + path +
                    " was not tried in a separate process: " + check.error);
  return "";
}

// Made at the first use; EndTextCopy ends its thread before the program's
// libraries go.
recognize::SelectionReader*& ReaderSlot() {
  static recognize::SelectionReader* reader = nullptr;
  return reader;
}
recognize::SelectionReader& Reader() {
  static recognize::ModelChecks* checks = new recognize::ModelChecks(LoadInChild);
  recognize::SelectionReader*& reader = ReaderSlot();
  if (!reader)
    reader = new recognize::SelectionReader([](const std::string& path) { return checks->Check(path); });
  return *reader;
}

platform::Picture PictureOf(const wxImage& image) {
  platform::Picture picture;
  if (!image.IsOk()) return picture;
  picture.width = image.GetWidth();
  picture.height = image.GetHeight();
  picture.stride = picture.width * 4;
  picture.pixels.resize(static_cast<size_t>(picture.stride) * picture.height);
  const unsigned char* rgb = image.GetData();
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.width; ++x, rgb += 3) {
      row[4 * x] = rgb[2], row[4 * x + 1] = rgb[1], row[4 * x + 2] = rgb[0], row[4 * x + 3] = 0;
    }
  }
  return picture;
}

// The reading, back on the user-interface thread.
void Deliver(const recognize::SelectionReading& reading, const TextCopyFinished& finished) {
  using Outcome = recognize::SelectionReading::Outcome;
  if (reading.outcome == Outcome::Failed)
    return finished(TextCopyOutcome::NothingCopied, wxString::FromUTF8(reading.message));
  const wxString text = wxString::FromUTF8(reading.text);
  // A code of no content is no text either: nothing empty is copied.
  if (reading.outcome == Outcome::NoText || text.Strip(wxString::both).empty())
    return finished(TextCopyOutcome::NothingCopied, ::GetLabel("No text was found in the selection."));
  if (!PutTextOnClipboard(text)) {
    return finished(TextCopyOutcome::NothingCopied,
                    ::GetLabel("The clipboard is busy, so the text was not copied. Try again."));
  }
  finished(TextCopyOutcome::Copied, wxString());
  platform::LogLine("Copy Text: " + std::to_string(reading.text.size()) + " bytes to the clipboard");
  if (reading.outcome != Outcome::Codes) return Tell(::GetLabel("Text copied"), FirstLineOf(text));
  Tell(wxString::Format(::GetLabel("%s copied"), wxString::FromUTF8(reading.codes.front().kind)),
       FirstLineOf(text));
  for (const recognize::FoundCode& code : reading.codes) {
    if (!recognize::IsWebLink(code.text)) continue;
    const wxString link = wxString::FromUTF8(code.text);
    WhenNoOverlay([link] { OfferLink(link); });
    break;
  }
}

#endif  // LUMIVEX_TEXT_RECOGNITION

}  // namespace

wxString FirstLineOf(const wxString& text, size_t limit) {
  wxString line;
  for (size_t start = 0; start <= text.length();) {
    size_t end = text.find('\n', start);
    if (end == wxString::npos) end = text.length();
    line = text.Mid(start, end - start);
    line.Trim().Trim(false);
    if (!line.empty()) break;
    start = end + 1;
  }
  if (line.length() > limit) line = line.Left(limit - 1) + wxString::FromUTF8("\xe2\x80\xa6");
  return line;
}

void PrepareTextCopy() {
#if LUMIVEX_TEXT_RECOGNITION
  Reader().Prepare(ChosenTextLanguages(), TextModelsFolderInUse());
#endif
}

void SetTextCopyNotes(std::function<void(const wxString& title, const wxString& text)> show) {
  NoteRoute() = std::move(show);
}

void CopyTextOf(const wxImage& picture, std::weak_ptr<const void> asker, TextCopyFinished finished) {
#if LUMIVEX_TEXT_RECOGNITION
  Reader().Read(PictureOf(picture), ChosenTextLanguages(), TextModelsFolderInUse(),
                [asker, finished](recognize::SelectionReading reading) {
                  // The reader's thread: the rest happens on the interface's.
                  wxAppConsole* app = wxTheApp;
                  if (!app) return;
                  app->CallAfter([asker, finished, reading] {
                    if (!asker.expired()) Deliver(reading, finished);
                  });
                });
#else
  (void)picture;
  (void)asker;
  finished(TextCopyOutcome::NothingCopied, ::GetLabel(kNoTextRecognitionText));
#endif
}

void EndTextCopy() {
#if LUMIVEX_TEXT_RECOGNITION
  recognize::SelectionReader*& reader = ReaderSlot();
  delete reader;
  reader = nullptr;
#endif
}

int CheckTextModelHere(const std::string& path) {
#if LUMIVEX_TEXT_RECOGNITION
  const std::string problem = recognize::LoadModelAndRead(path);
  if (problem.empty()) return 0;
  std::printf("%s\n", problem.c_str());
#else
  (void)path;
  std::printf("%s\n", kNoTextRecognitionText);
#endif
  std::fflush(stdout);
  return 1;
}
