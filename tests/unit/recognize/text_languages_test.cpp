// Which languages are installed, which one is offered first, and which names
// may reach a file path.
#include "recognize/text_languages.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using recognize::DefaultTextLanguage;
using recognize::LanguageCodeOfLocale;

TEST(TextLanguages, LocaleNamesGiveTheEnginesCodes) {
  // The encoding after '.' is dropped, and '-' separates as well as '_'. For Chinese the script or
  // region picks the model: TW and Hant give chi_tra, CN and SG give chi_sim. For Serbian the part
  // after '@' does. A locale without a known language gives an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "deu"}, {"de_AT@euro", "deu"}, {"fr_CA", "fra"}, {"pt-BR", "por"},
      {"en_US.UTF-8", "eng"}, {"es", "spa"}, {"nb_NO.UTF-8", "nor"}, {"cs_CZ", "ces"},
      {"zh_CN.UTF-8", "chi_sim"}, {"zh_TW.UTF-8", "chi_tra"}, {"zh-Hant-HK", "chi_tra"},
      {"zh_SG", "chi_sim"}, {"sr_RS", "srp"}, {"sr_RS@latin", "srp_latn"}, {"ja_JP.eucJP", "jpn"},
      {"C", ""}, {"POSIX", ""}, {"", ""}, {"C.UTF-8", ""}, {"xx_YY", ""},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(LanguageCodeOfLocale(locale), code) << locale;
}

TEST(TextLanguages, DefaultIsTheLocalesWhereInstalledElseEnglish) {
  const std::vector<std::string> both = {"deu", "eng"}, englishOnly = {"eng"}, none = {};
  struct Case {
    const char* locale;
    // A reference, so the vectors above must outlive the cases.
    const std::vector<std::string>& installed;
    const char* language;
  } cases[] = {
      {"de_DE.UTF-8", both, "deu"},  {"de_DE.UTF-8", englishOnly, "eng"},
      {"fr_FR.UTF-8", both, "eng"},  {"C", both, "eng"},
      {"en_GB.UTF-8", both, "eng"},  {"de_DE", none, "eng"},
  };
  // English is the answer when the locale names no language, when its language is not installed,
  // and even when nothing is installed. The result therefore doesn't prove that a model is there.
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultTextLanguage(c.locale, c.installed), c.language) << c.locale;
  }
}

TEST(TextLanguages, OnlyPlainCodesJoinedByPlusAreLanguages) {
  for (const char* ok : {"eng", "deu+eng", "chi_sim", "srp_latn+eng"}) {
    EXPECT_TRUE(recognize::IsLanguageList(ok)) << ok;
  }
  // A code becomes part of a file name such as eng.traineddata, so slashes and dots must not pass.
  // Empty parts around '+' are refused too, as are blanks and letters outside ASCII.
  for (const char* bad : {"", "+", "eng+", "+eng", "../eng", "eng/..", "eng deu", "eng;rm", "/tmp/x",
                          "e\xc3\xa9"}) {
    EXPECT_FALSE(recognize::IsLanguageList(bad)) << bad;
  }
  EXPECT_EQ(recognize::SplitLanguageList("deu+eng"), (std::vector<std::string>{"deu", "eng"}));
}

TEST(TextLanguages, InstalledAreTheModelFilesOfTheFolder) {
  testsupport::TempDir dir("lumivex-tessdata");
  // The osd and equ files have the right ending but are not offered as languages. For the others
  // the whole ending counts, which rules out the .bak file.
  for (const char* name : {"eng.traineddata", "deu.traineddata", "osd.traineddata", "equ.traineddata",
                           "chi_sim.traineddata", "notes.txt", "eng.traineddata.bak"}) {
    // One byte is no usable model, yet the files are listed: the list goes by name and kind of
    // file, not by content.
    std::ofstream(dir / name) << "x";
  }
  std::filesystem::create_directory(dir / "fra.traineddata");  // a folder, not a model
  EXPECT_EQ(recognize::InstalledLanguages(dir.str()),
            (std::vector<std::string>{"chi_sim", "deu", "eng"}));
  // A missing folder gives an empty list, not an exception.
  EXPECT_TRUE(recognize::InstalledLanguages((dir / "missing").string()).empty());
  // The system's folder holds at least English (tesseract-ocr-eng).
  const std::vector<std::string> system = recognize::InstalledLanguages(recognize::kSystemTessdataFolder);
  EXPECT_NE(std::find(system.begin(), system.end(), "eng"), system.end());
}

TEST(TextLanguages, TessdataPrefixNamesTheFolderWhenSet) {
  testsupport::ScopedEnv env;
  env.Unset("TESSDATA_PREFIX");
  EXPECT_EQ(recognize::TessdataFolder(), recognize::kSystemTessdataFolder);
  // With the variable unset, a folder passed in takes the place of the system's.
  EXPECT_EQ(recognize::TessdataFolder("C:\\Program Files\\Lumivex\\tessdata"),
            "C:\\Program Files\\Lumivex\\tessdata");
  // The variable is read at each call, so a change shows at once.
  env.Set("TESSDATA_PREFIX", "/opt/tessdata");
  EXPECT_EQ(recognize::TessdataFolder(), "/opt/tessdata");
  // Set but empty counts as unset; an empty folder name would be no use for finding models.
  env.Set("TESSDATA_PREFIX", "");
  EXPECT_EQ(recognize::TessdataFolder(), recognize::kSystemTessdataFolder);
}

}  // namespace
