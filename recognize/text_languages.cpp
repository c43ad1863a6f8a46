/*
 * Finds which language models a folder holds and picks one to suit the user's locale. File names
 * and stored language lists pass the same test of a code, so that both follow one rule. A locale
 * name is taken apart, Chinese and Serbian are settled by country or script, and the other
 * languages go through a table; the result is used as the default only if its model is installed.
 * No state is kept between calls.
 */
#include "recognize/text_languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace recognize {

std::string TessdataFolder(const std::string& fallback) {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  return prefix && *prefix ? std::string(prefix) : fallback;
}

std::vector<std::string> InstalledLanguages(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> codes;
  std::error_code error;
  // With an error code nothing is thrown for a bad folder: a missing one ends the loop at once,
  // and a failure midway keeps the codes found so far.
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != ".traineddata" || !it->is_regular_file(error)) continue;
    const std::string code = path.stem().u8string();
    if (code != "osd" && code != "equ" && IsLanguageCode(code)) codes.push_back(code);
  }
  // A directory lists its files in no particular order.
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Neither "/" nor "." passes, so a code cannot lead to another folder when it is made into a file
// name.
bool IsLanguageCode(const std::string& code) {
  return !code.empty() && code.size() <= 32 &&
         std::all_of(code.begin(), code.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '_';
         });
}

std::vector<std::string> SplitLanguageList(const std::string& list) {
  std::vector<std::string> codes;
  size_t start = 0;
  // Empty parts are kept: "deu+" gives "deu" and "", and an empty list gives one empty code. A
  // start at the very end of the list is valid for substr and yields "".
  while (true) {
    const size_t plus = list.find('+', start);
    codes.push_back(list.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return codes;
}

bool IsLanguageList(const std::string& list) {
  // Because empty parts are kept, IsLanguageCode gets to refuse "", "deu+" and "deu++eng".
  const std::vector<std::string> codes = SplitLanguageList(list);
  return std::all_of(codes.begin(), codes.end(), IsLanguageCode);
}

std::string LanguageCodeOfLocale(const std::string& locale) {
  // The locale's language and country: "de_DE.UTF-8@euro" -> "de", "DE";
  // Windows' "pt-BR" too. The script variant after "@" matters for Serbian.
  const size_t end = locale.find_first_of(".@");
  const std::string name = locale.substr(0, end);
  const std::string variant =
      locale.find('@') == std::string::npos ? "" : locale.substr(locale.find('@') + 1);
  // "sr_RS@latin" has the name "sr_RS" and the variant "latin", and splits into "sr" and "RS".
  // Without a separator the country stays empty.
  const size_t sep = name.find_first_of("_-");
  std::string language = name.substr(0, sep);
  std::string country = sep == std::string::npos ? "" : name.substr(sep + 1);
  // Case is evened out for the comparisons and the table below. `name` keeps its own, so "Hant"
  // and "Latn" are found only in that spelling.
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  std::transform(country.begin(), country.end(), country.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (language == "zh") {
    // For "zh-Hant-HK" the country is "HANT-HK", which equals none of the three, so the script is
    // looked for in the name. "zh_CN" matches nothing and is taken as simplified.
    const bool traditional = country == "TW" || country == "HK" || country == "MO" ||
                             name.find("Hant") != std::string::npos;
    return traditional ? "chi_tra" : "chi_sim";
  }
  // Has to come before the table, which gives "srp" for Serbian whatever the script.
  if (language == "sr" && (variant == "latin" || name.find("Latn") != std::string::npos)) {
    return "srp_latn";
  }
  // ISO 639-1 to the engine's codes (ISO 639-2, mostly the terminology form).
  static const std::map<std::string, std::string> codes = {
      {"af", "afr"}, {"am", "amh"}, {"ar", "ara"}, {"as", "asm"}, {"az", "aze"},
      {"be", "bel"}, {"bg", "bul"}, {"bn", "ben"}, {"bo", "bod"}, {"bs", "bos"},
      {"br", "bre"}, {"ca", "cat"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"},
      {"de", "deu"}, {"dz", "dzo"}, {"el", "ell"}, {"en", "eng"}, {"eo", "epo"},
      {"es", "spa"}, {"et", "est"}, {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"},
      {"fo", "fao"}, {"fr", "fra"}, {"fy", "fry"}, {"ga", "gle"}, {"gd", "gla"},
      {"gl", "glg"}, {"gu", "guj"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"},
      {"ht", "hat"}, {"hu", "hun"}, {"hy", "hye"}, {"id", "ind"}, {"is", "isl"},
      {"it", "ita"}, {"iu", "iku"}, {"ja", "jpn"}, {"jv", "jav"}, {"ka", "kat"},
      {"kk", "kaz"}, {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"ku", "kmr"},
      {"ky", "kir"}, {"la", "lat"}, {"lb", "ltz"}, {"lo", "lao"}, {"lt", "lit"},
      {"lv", "lav"}, {"mi", "mri"}, {"mk", "mkd"}, {"ml", "mal"}, {"mn", "mon"},
      {"mr", "mar"}, {"ms", "msa"}, {"mt", "mlt"}, {"my", "mya"}, {"nb", "nor"},
      {"ne", "nep"}, {"nl", "nld"}, {"nn", "nor"}, {"no", "nor"}, {"oc", "oci"},
      {"or", "ori"}, {"pa", "pan"}, {"pl", "pol"}, {"ps", "pus"}, {"pt", "por"},
      {"qu", "que"}, {"ro", "ron"}, {"ru", "rus"}, {"sa", "san"}, {"sd", "snd"},
      {"si", "sin"}, {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"},
      {"su", "sun"}, {"sv", "swe"}, {"sw", "swa"}, {"ta", "tam"}, {"te", "tel"},
      {"tg", "tgk"}, {"th", "tha"}, {"ti", "tir"}, {"tl", "tgl"}, {"to", "ton"},
      {"tr", "tur"}, {"tt", "tat"}, {"ug", "uig"}, {"uk", "ukr"}, {"ur", "urd"},
      {"uz", "uzb"}, {"vi", "vie"}, {"yi", "yid"}, {"yo", "yor"},
  };
  // "C" has become "c", which is not in the table and gives an empty code. "nb", "nn" and "no"
  // share the one Norwegian model.
  const auto it = codes.find(language);
  return it == codes.end() ? "" : it->second;
}

std::string DefaultTextLanguage(const std::string& locale,
                                const std::vector<std::string>& installed) {
  const std::string code = LanguageCodeOfLocale(locale);
  // For "de_DE.UTF-8" with only "eng" and "fra" installed, "deu" is not found and the answer is
  // "eng".
  if (!code.empty() && std::find(installed.begin(), installed.end(), code) != installed.end()) {
    return code;
  }
  // Returned without a look at `installed`, so a caller cannot take the result as proof that the
  // model is there.
  return "eng";
}

}  // namespace recognize
