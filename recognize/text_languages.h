// The languages the text engine can read: its model files ("<code>.traineddata",
// Tesseract's codes such as "eng", "deu", "chi_sim") in one folder, and
// which of them to offer first.
#pragma once

#include <string>
#include <vector>

namespace recognize {

// Where Debian's tesseract-ocr-<code> packages put the models.
inline constexpr const char* kSystemTessdataFolder = "/usr/share/tesseract-ocr/5/tessdata";
// The models' folder: TESSDATA_PREFIX when set and not empty (the engine's
// own rule: the folder that holds the files), else `fallback`.
std::string TessdataFolder(const std::string& fallback = kSystemTessdataFolder);

// The codes of the models in `folder`, sorted; the engine's helper models
// (orientation "osd", equations "equ") are not languages and left out. Empty
// when the folder is missing or unreadable.
std::vector<std::string> InstalledLanguages(const std::string& folder);

// A language code as the engine names its files: letters, digits and "_".
// (What is stored in the settings must never reach a path otherwise.)
bool IsLanguageCode(const std::string& code);
// "eng", "deu+eng": codes joined by "+", each a language code.
bool IsLanguageList(const std::string& list);
std::vector<std::string> SplitLanguageList(const std::string& list);

// The engine's code for the language of a locale name ("de_DE.UTF-8",
// "pt-BR", "sr_RS@latin", "zh_TW", "C"); empty when it has none.
std::string LanguageCodeOfLocale(const std::string& locale);

// The language to read text in when the user chose none: the locale's where
// its model is installed, else English.
std::string DefaultTextLanguage(const std::string& locale,
                                const std::vector<std::string>& installed);

}  // namespace recognize
