// What the recognizer says when there is nothing to read or it cannot read:
// an explicit "no text", and a message (never a crash, never an empty
// success) for missing, damaged or misnamed language data.
#include "recognize/text_recognizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "recognize/text_languages.h"
#include "test_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using recognize::Recognition;
using recognize::TextRecognizer;

const std::string kEnglishModel = std::string(recognize::kSystemTessdataFolder) + "/eng.traineddata";

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after the call. Opening it replaces what was there, which the loops that reuse one
// file name rely on.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A table of contents: `count`, then the offsets, then `payload` bytes.
std::string ModelBytes(uint32_t count, const std::vector<int64_t>& offsets, size_t payload) {
  // The count is written as given and not taken from the number of offsets, so a table can claim
  // more entries than it holds. Numbers are in the machine's own byte order.
  std::string bytes(reinterpret_cast<const char*>(&count), 4);
  for (int64_t o : offsets) bytes.append(reinterpret_cast<const char*>(&o), 8);
  bytes.append(payload, 'x');
  return bytes;
}

TEST(TextRecognizer, EmptyAndFeaturelessPicturesHaveNoText) {
  TextRecognizer reader("eng", recognize::kSystemTessdataFolder);
  // Without a working engine each reading would come back as Failed, and the cases below would say
  // nothing about blank pictures.
  ASSERT_TRUE(reader.Ready()) << reader.Error();
  struct Case {
    const char* name;
    platform::Picture picture;
  } cases[] = {
      {"no pixels", platform::Picture{}},
      {"white", testsupport::Filled(320, 80, {255, 255, 255})},
      {"dark theme ground", testsupport::Filled(800, 200, testsupport::kDarkTheme.ground)},
  };
  // A ground with a faint gradient, as panels have.
  platform::Picture gradient = testsupport::Filled(400, 100, {0xe0, 0xe0, 0xe0});
  // x / 20 is a whole-number division: it runs from 0 to 19 over the 400 columns, so the levels
  // climb from 208 to 227 in steps 20 pixels wide.
  for (int y = 0; y < gradient.height; ++y)
    for (int x = 0; x < gradient.width; ++x)
      for (int c = 0; c < 3; ++c) gradient.Row(y)[4 * x + c] = static_cast<uint8_t>(0xd0 + x / 20);
  for (auto& c : cases) {
    const Recognition r = reader.Recognize(c.picture);
    EXPECT_EQ(r.outcome, Recognition::Outcome::NoText) << c.name << ": " << r.text << r.message;
    EXPECT_TRUE(r.text.empty()) << c.name;
  }
  EXPECT_EQ(reader.Recognize(gradient).outcome, Recognition::Outcome::NoText);
}

TEST(TextRecognizer, LanguageDataProblemsAreReportedNotRead) {
  testsupport::TempDir dir("lumivex-tessdata");
  // A good English model in the folder means that "eng+deu" can fail only over its second part.
  ASSERT_TRUE(fs::copy_file(kEnglishModel, dir / "eng.traineddata"));
  // The letters "this" stand where the count of entries belongs.
  WriteBytes(dir / "zzz.traineddata", "this is not a model at all");
  // Four bytes in all: the count promises 24 offsets, which would need 192 more.
  WriteBytes(dir / "cut.traineddata", ModelBytes(24, {}, 0));
  const std::string folder = dir.str();
  // Each text is a piece of the message, searched for anywhere in it, because the full message can
  // name the temporary folder, whose path is not fixed.
  struct Case {
    const char* languages;
    std::string folder;
    const char* says;
  } cases[] = {
      {"deu", folder, "The text language data for \"deu\" is not installed (no deu.traineddata in "},
      {"eng+deu", folder, "\"deu\" is not installed"},
      {"eng", (dir / "missing").string(), "\"eng\" is not installed"},
      {"zzz", folder, "zzz.traineddata is damaged: it is not a language model."},
      {"cut", folder, "cut.traineddata is damaged: it is cut short."},
      {"../eng", folder, "\"../eng\" is not a text language."},
      {"", folder, "\"\" is not a text language."},
  };
  // With a working engine a white picture gives NoText. Failed below thus shows that the language
  // problem is told even when there is nothing to read.
  platform::Picture picture = testsupport::Filled(100, 40, {255, 255, 255});
  for (const Case& c : cases) {
    // A constructor that meets bad data still leaves an object to ask: Ready is false, Error says
    // why, and Recognize returns that same message.
    TextRecognizer reader(c.languages, c.folder);
    EXPECT_FALSE(reader.Ready()) << c.languages;
    EXPECT_NE(reader.Error().find(c.says), std::string::npos) << c.languages << ": " << reader.Error();
    const Recognition r = reader.Recognize(picture);
    EXPECT_EQ(r.outcome, Recognition::Outcome::Failed) << c.languages;
    EXPECT_EQ(r.message, reader.Error());
  }
  TextRecognizer english("eng", folder);
  EXPECT_TRUE(english.Ready()) << english.Error();
}

// A model cut short (an interrupted download or copy) is refused before the
// engine reads it: its own loader stops the program on such files.
TEST(TextRecognizer, ModelCutShortIsRefused) {
  testsupport::TempDir dir("lumivex-tessdata");
  const std::string model = testsupport::ReadFile(kEnglishModel);
  // Guards the sizes below: a short or unread model would make size() - 4000 wrap around, and the
  // cuts would no longer be real cuts.
  ASSERT_GT(model.size(), 300000u);
  for (size_t keep : {model.size() / 2, model.size() - 4000, size_t{1000}}) {
    WriteBytes(dir / "eng.traineddata", model.substr(0, keep));
    TextRecognizer reader("eng", dir.str());
    EXPECT_FALSE(reader.Ready()) << keep;
    // Only the start of the message is fixed, since the place of the cut can decide which reason
    // follows.
    EXPECT_NE(reader.Error().find("eng.traineddata is damaged: "), std::string::npos)
        << keep << ": " << reader.Error();
  }
}

TEST(CheckModelFile, TablesOfContentsTheEngineWouldMisread) {
  testsupport::TempDir dir("lumivex-model");
  // The count and 24 offsets take 196 bytes. Offsets are measured from the start of the file, so
  // 196 is the first that lies past the table.
  const int64_t toc = 4 + 8 * 24;
  std::vector<int64_t> sound(24, -1);
  // Entry 17 is the network. It runs to the next entry in use, from 196 to 296, so it has 100
  // bytes. Entry 23 starts at 296 and has the last 30 of the 130 payload bytes; the file ends at
  // 326. Entries at -1 are absent.
  sound[17] = toc, sound[23] = toc + 100;
  std::vector<int64_t> backwards = sound;
  // 246 comes before 206 in the table; both lie inside the file, so the order alone is wrong.
  backwards[17] = toc + 50, backwards[23] = toc + 10;
  std::vector<int64_t> beyond = sound;
  // 5196 is far beyond the file's 326 bytes.
  beyond[23] = toc + 5000;
  std::vector<int64_t> noNetwork(24, -1);
  // The table itself is in order, but entry 17 stays absent.
  noNetwork[0] = toc;
  std::vector<int64_t> emptyNetwork = sound;
  // Entries 17 and 23 now both start at 196, which leaves the network no bytes.
  emptyNetwork[23] = toc;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"sound", ModelBytes(24, sound, 130), ""},
      {"empty file", "", "it is empty or cut short"},
      {"no table", ModelBytes(24, {toc}, 0), "it is cut short"},
      {"zero entries", ModelBytes(0, {}, 10), "it is not a language model"},
      {"offsets backwards", ModelBytes(24, backwards, 130), "its table of contents is damaged"},
      {"offset past the end", ModelBytes(24, beyond, 130), "its table of contents is damaged"},
      {"older model", ModelBytes(24, noNetwork, 130), "it holds no network for this engine"},
      {"empty network", ModelBytes(24, emptyNetwork, 130), "its network is empty"},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / "m.traineddata";
    WriteBytes(file, c.bytes);
    const std::string says = recognize::CheckModelFile(file.string());
    if (*c.says) {
      // rfind with position 0 looks only at the start of the text, so this asks whether it begins
      // with the expected reason. An empty expectation would match any text that way, hence the
      // exact comparison for the sound file.
      EXPECT_EQ(says.rfind(c.says, 0), 0u) << c.name << ": " << says;
    } else {
      EXPECT_EQ(says, "") << c.name;
    }
  }
  EXPECT_EQ(recognize::CheckModelFile(kEnglishModel), "");
  // A file that is not there gets a reason of its own, apart from those for damage.
  EXPECT_EQ(recognize::CheckModelFile((dir / "none").string()), "it cannot be read");
}

TEST(JoinParagraphs, LinesInsideParagraphsBlankLineBetween) {
  // A blank line in the result stands for a paragraph break and nothing else. Blank lines inside a
  // paragraph are dropped ("a\n\n\nb\n" gives "a\nb"), blanks at line ends are cut, and paragraphs
  // holding only blanks vanish without leaving a second gap.
  struct Case {
    std::vector<std::string> paragraphs;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"One line\n"}, "One line"},
      {{"First line\nsecond line\n\n", "Next paragraph\n\n"}, "First line\nsecond line\n\nNext paragraph"},
      {{"Trailing blanks   \n", " \n", "\n\n", "Last\n"}, "Trailing blanks\n\nLast"},
      {{"a\n\n\nb\n"}, "a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(recognize::JoinParagraphs(c.paragraphs), c.text);
}

}  // namespace
