/*
 * Settles which languages text recognition reads and where their models lie, falling back from the
 * stored choice to one made from the system's language and the installed models.
 */
#include "ui/text_languages_choice.h"

#include "platform/program_files.h"
#include "recognize/text_languages.h"
#include "settings/app_pref.h"

#include <wx/intl.h>

const char kNoTextRecognitionText[] = "Text recognition is not part of this build.";

bool TextRecognitionBuilt() { return LUMIVEX_TEXT_RECOGNITION != 0; }

std::string TextModelsFolderInUse() {
  return recognize::TessdataFolder(platform::TextModelsFolder().utf8_string());
}

std::string ChosenTextLanguages() {
  const wxString stored = NWAppPref::GetInstance()->GetPref(kTextLanguagesKey);
  // Used as stored, without checking for installed models; only the default below considers them.
  if (!stored.empty()) return stored.utf8_string();
  const wxString locale = wxLocale::GetLanguageCanonicalName(wxLocale::GetSystemLanguage());
  return recognize::DefaultTextLanguage(locale.utf8_string(),
                                        recognize::InstalledLanguages(TextModelsFolderInUse()));
}
