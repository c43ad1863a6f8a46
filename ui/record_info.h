// The dialogs around a recording: the start dialog (source size, tips and the
// embedded Output page) and the stop dialog (the settings that were used, the
// movie's name and duration, and the ways to view it).
#pragma once

class wxTextCtrl;

#include <functional>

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
  // `figures`: how the recording came out. The callbacks run after the
  // dialog has closed.
  nwStopRecordInfo(wxWindow* parent, const RecordingFigures& figures,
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

  StopRecordValues values;
  std::function<void()> onViewRecorded;
  std::function<void()> onPreview;

  wxDECLARE_EVENT_TABLE();
};
