// What the desktop interface can say without asking the operating system;
// the rest lives in the implementation of each system (posix/).
#include "platform/desktop.h"

namespace platform {

std::vector<wxString> SplitCommandLine(const wxString& command) {
  std::vector<wxString> words;
  wxString current;
  bool inQuotes = false, haveWord = false;
  for (wxUniChar c : command) {
    if (c == '"') {
      inQuotes = !inQuotes;
      haveWord = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (haveWord) words.push_back(current);
      current.clear();
      haveWord = false;
    } else {
      current += c;
      haveWord = true;
    }
  }
  if (haveWord) words.push_back(current);
  return words;
}

LaunchResult StartProgramOnFile(const wxString& command, const wxString& file) {
  std::vector<wxString> words = SplitCommandLine(command);
  if (words.empty()) return StartProgram(words);
  words.push_back(file);
  return StartProgram(words);
}

}  // namespace platform
