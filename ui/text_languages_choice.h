// Which text languages Copy Text reads, where their models are, and whether
// this build reads text at all: shared by the General page and the capture
// tools. User-interface thread.
#pragma once

#include <string>

// Whether this build reads text (the Windows build may be made without the
// engine); when not, the user is told kNoTextRecognitionText where the
// feature would be.
bool TextRecognitionBuilt();
extern const char kNoTextRecognitionText[];

// The models' folder: TESSDATA_PREFIX when set, else where the system's
// models are installed (platform::TextModelsFolder).
std::string TextModelsFolderInUse();

// The languages to read in ("eng", "deu+eng"): the "TextLanguages"
// preference, else the locale's language where its model is installed,
// else English.
std::string ChosenTextLanguages();
