// The program's one kind of user message: a box titled "Message" with an OK
// button. The toolkit's native box on GTK drops a title equal to its own
// default caption, so the generic box is used to keep "Message" visible.
#pragma once

#include <wx/string.h>

class wxWindow;

void ShowMessageBox(const wxString& text, wxWindow* parent = nullptr);
