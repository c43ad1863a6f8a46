// Interface text as desktops draw it (11-16 pixels, the fonts of GNOME, KDE
// and Windows-metric fonts, both themes, anti-aliased) is read with at least
// 99 % of its characters right, and its lines and paragraphs come back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recognize/text_languages.h"
#include "recognize/text_recognizer.h"
#include "rendered_text.h"

namespace {

using recognize::Recognition;
using testsupport::EditDistance;
using testsupport::RenderText;

const char* const kSample =
    "Settings saved to /home/user/Videos at 10:42.\n"
    "The recording stopped after 3 minutes and 25 seconds.\n"
    "\n"
    "Click Start Recording or press Ctrl+Shift+R to begin.\n"
    "Frame rate: 30 fps, quality 85%, size 1920x1080 (MP4).";

struct Font {
  const char* name;
  const char* file;
};
const Font kFonts[] = {
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"},
    {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    {"DejaVu Sans Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
};

// Blanks (spaces, line ends) folded to one space: what counts here is the
// characters; the layout has its own test.
std::string Folded(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The words of `got` that differ from those of `expected` ("Ctrl -> Ctri"),
// for the table; the whole text when the words do not line up.
std::string Misreadings(const std::string& expected, const std::string& got) {
  auto words = [](const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = std::min(text.find(' ', start), text.size());
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  };
  const std::vector<std::string> a = words(expected), b = words(got);
  if (a.size() != b.size()) return got;
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) out += (out.empty() ? "" : ", ") + a[i] + " -> " + b[i];
  }
  return out;
}

class TextAccuracy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reader_ = new recognize::TextRecognizer("eng", recognize::kSystemTessdataFolder);
  }
  static void TearDownTestSuite() {
    delete reader_;
    reader_ = nullptr;
  }
  static recognize::TextRecognizer* reader_;
};
recognize::TextRecognizer* TextAccuracy::reader_ = nullptr;

TEST_F(TextAccuracy, InterfaceTextAtDesktopSizesIsReadAlmostWhole) {
  ASSERT_TRUE(reader_->Ready()) << reader_->Error();
  const std::string expected = Folded(kSample);
  std::printf("%-5s %-18s %-14s %9s  %s\n", "size", "font", "theme", "accuracy", "misread as");
  double worst = 100;
  for (const Font& font : kFonts) {
    for (int size = 11; size <= 16; ++size) {
      for (const testsupport::Theme* theme : {&testsupport::kLightTheme, &testsupport::kDarkTheme}) {
        std::string error;
        const platform::Picture picture = RenderText(font.file, size, *theme, kSample, error);
        ASSERT_TRUE(error.empty()) << error << " (the test packages: scripts/install-deps --with-tests)";
        const Recognition r = reader_->Recognize(picture);
        ASSERT_EQ(r.outcome, Recognition::Outcome::Text) << font.name << " " << size << ": " << r.message;
        const std::string got = Folded(r.text);
        const double accuracy =
            100.0 * (1.0 - static_cast<double>(EditDistance(expected, got)) / expected.size());
        worst = std::min(worst, accuracy);
        std::printf("%2d px  %-18s %-14s %8.1f %%  %s\n", size, font.name, theme->name, accuracy,
                    Misreadings(expected, got).c_str());
        EXPECT_GE(accuracy, 99.0) << font.name << " at " << size << " px, " << theme->name
                                  << ":\nexpected " << expected << "\n     got " << got;
      }
    }
  }
  std::printf("worst: %.1f %%\n", worst);
}

}  // namespace

namespace {

// Lines stay lines and the blank line between paragraphs stays, in both themes.
TEST_F(TextAccuracy, LinesAndParagraphsAreKept) {
  ASSERT_TRUE(reader_->Ready()) << reader_->Error();
  auto shape = [](const std::string& text) {  // one letter per line: T text, B blank
    std::string s;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = std::min(text.find('\n', start), text.size());
      s += end == start ? 'B' : 'T';
      start = end + 1;
    }
    return s;
  };
  for (const testsupport::Theme* theme : {&testsupport::kLightTheme, &testsupport::kDarkTheme}) {
    std::string error;
    const platform::Picture picture = RenderText(kFonts[2].file, 14, *theme, kSample, error);
    ASSERT_TRUE(error.empty()) << error;
    const Recognition r = reader_->Recognize(picture);
    ASSERT_EQ(r.outcome, Recognition::Outcome::Text) << r.message;
    EXPECT_EQ(shape(r.text), "TTBTT") << theme->name << ":\n" << r.text;
    EXPECT_EQ(r.text, kSample) << theme->name;
  }
}

}  // namespace
