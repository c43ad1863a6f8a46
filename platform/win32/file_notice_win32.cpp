// On Windows a saved file is told in the balloon of the program's own
// notification-area icon. Until its status item shows balloons, no notice is
// shown here and the caller says it its own way.
#include "platform/file_notice.h"

namespace platform {

void ShowFileNotice(const FileNotice&, StatusItem*, std::function<void(FileNoticeAction)>,
                    std::function<void()> notShown) {
  if (notShown) notShown();
}

}  // namespace platform
