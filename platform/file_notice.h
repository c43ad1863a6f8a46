// A desktop notification that says where a saved file went (its name, its
// folder and its size), with buttons to open the file or its folder where
// the desktop's notifications have buttons. Linux: the session's
// org.freedesktop.Notifications service (linux/file_notice_dbus.cpp);
// Windows: the balloon of the program's own notification-area icon
// (win32/file_notice_win32.cpp).
#pragma once

#include <functional>
#include <string>

namespace platform {

class StatusItem;

struct FileNotice {
  std::string appName;        // the program's name, as the desktop lists it
  std::string summary;        // "Snapshot saved"
  std::string body;           // the name, the folder and the size, a line each
  std::string openFileLabel;  // the buttons' labels
  std::string openFolderLabel;
};

enum class FileNoticeAction { OpenFile, OpenFolder };

// User-interface thread; does not wait for the desktop. `onAction` runs on
// the user-interface thread when the user chooses a button (a click on the
// notification itself opens the file), for as long as the notification
// shows. `notShown` runs (on the same thread, perhaps at once) when no
// notification can be shown: no session bus or no notification service, so
// that the caller can say it another way. `item`: the program's status item,
// where one carries the notifications (Windows); null elsewhere.
void ShowFileNotice(const FileNotice& notice, StatusItem* item,
                    std::function<void(FileNoticeAction)> onAction, std::function<void()> notShown);

// Text for a body line where the notifications read markup: "&", "<" and
// ">" as entities (the service may not, and then shows the text as it is).
std::string EscapeNoticeMarkup(const std::string& text);

}  // namespace platform
