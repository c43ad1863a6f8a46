// The dialogs around a recording: the start dialog (source size, tips and the
// embedded Output page) and the stop dialog (the settings that were used, the
// movie's name and duration, and the ways to view it).
#pragma once

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

#include <functional>
#include <optional>

#include "engine/movie_trim.h"
#include "engine/recording_figures.h"
#include "platform/screen.h"

#include <wx/dialog.h>

class NWAppPref;
class nwOutputPanel;

// The stop dialog's values, read once when it is built.
struct StopRecordValues {
  wxString profileName;
  wxString resolution;
  wxString bitrate;
  wxString aspect;
  wxString framerate;
  wxString audioCodec;
  wxString audioBitrate;
  wxString sample;
  wxString channels;
  wxString duration;
  wxString currentMovie;
  wxString folder;  // the movie's folder; empty when there is none
  wxString size;    // the movie file's size ("3.4 MB"); empty when there is no file
  wxString frames;  // how the frames came out; empty: not shown
};

StopRecordValues ReadStopRecordValues(NWAppPref& prefs);
// The file name part of a movie path: what follows the last separator, or
// the whole text when there is none.
wxString MovieNameShown(const wxString& moviePath);
// The folder part of a movie path: what comes before the last separator, or
// nothing when there is none.
wxString MovieFolderShown(const wxString& moviePath);
// The stored resolution, with the movie's own frame size after it where
// that says more ("Source (1920x1080)", "853x479 (852x478)").
wxString ResolutionShown(const wxString& stored, int width, int height);
// Top-left corner that centres a w x h window on `area`, dividing toward zero.
wxPoint CentredOrigin(const platform::Rect& area, const wxSize& size);

// What the stop dialog's "Cut the first / the last" fields take: seconds, a
// whole or decimal number from 0 (a comma for the decimal point too; the
// empty text is 0). Nothing for any other text.
std::optional<double> ParseCutSeconds(const wxString& text);
// The stop dialog's line about a trim that has ended: what was cut and what
// the movie is now, or why it was not.
wxString TrimOutcomeText(const TrimRequest& request, const TrimResult& result);

// The start dialog's title: the record command that opened it.
wxString StartDialogTitle(int captureMode);

class nwStartRecordInfo : public wxDialog {
 public:
  // `onStart` starts the recording; false when it could not start (the user
  // has been told why), and the dialog then stays.
  nwStartRecordInfo(wxWindow* parent, int captureMode, const platform::Rect& source,
                    std::function<bool()> onStart);
  ~nwStartRecordInfo() override;

 private:
  void BuildLayout(const platform::Rect& source);
  void OnCancel(wxCommandEvent& event);
  void OnStart(wxCommandEvent& event);
  void CloseInfoDialog();

  nwOutputPanel* outputPanel = nullptr;
  wxTextCtrl* stopAfter = nullptr;  // the take's set length, "hh:mm:ss" or empty
  std::function<bool()> onStart;

  wxDECLARE_EVENT_TABLE();
};

// Modeless; any of its buttons (and the close box) destroys it.
class nwStopRecordInfo : public wxDialog {
 public:
  // `figures`: how the recording came out. `cutAtEnd`: the seconds the end
  // field offers to cut at first. The callbacks run after the dialog has
  // closed.
  nwStopRecordInfo(wxWindow* parent, const RecordingFigures& figures, double cutAtEnd,
                   std::function<void()> onViewRecorded, std::function<void()> onPreview);
  ~nwStopRecordInfo() override;

  const StopRecordValues& GetValues() const { return values; }

 private:
  void BuildLayout();
  void OnFinish(wxCommandEvent& event);
  void OnViewRecorded(wxCommandEvent& event);
  void OnPreview(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void CloseInfoDialog();
  // "Trim": cuts the movie on a thread of its own; the dialog's length and
  // size follow once the trimmed movie has taken the original's place.
  void OnTrim(wxCommandEvent& event);
  void OnTrimmed(const TrimRequest& request, const TrimResult& result);
  void EnableTrim(bool enable);
  void ShowTrimState(const wxString& text);

  StopRecordValues values;
  double cutAtEnd = 0;
  std::function<void()> onViewRecorded;
  std::function<void()> onPreview;
  wxTextCtrl* cutStartField = nullptr;
  wxTextCtrl* cutEndField = nullptr;
  wxCheckBox* exactCut = nullptr;
  wxButton* trimButton = nullptr;
  wxStaticText* trimState = nullptr;
  wxStaticText* durationShown = nullptr;
  wxStaticText* sizeShown = nullptr;
  // Declared last: destroyed first, it cancels a trim still running and
  // waits for it, before anything the trim's callbacks reach is gone.
  BackgroundTrim trim;

  wxDECLARE_EVENT_TABLE();
};
