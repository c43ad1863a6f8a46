// Reading a selection for the clipboard on the reader's own thread: codes
// before text, the engine kept between selections, each model checked
// before the engine loads it (and that check's answer kept per file as it
// stands), and what goes wrong told, never read as an empty success.
#include "recognize/selection_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "qr_pictures.h"
#include "recognize/model_checks.h"
#include "recognize/text_languages.h"
#include "rendered_text.h"

namespace {

namespace fs = std::filesystem;
using recognize::ModelChecks;
using recognize::SelectionReader;
using recognize::SelectionReading;
using Outcome = SelectionReading::Outcome;

const std::string kSystemFolder = recognize::kSystemTessdataFolder;
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

platform::Picture Text(const std::string& text) {
  std::string error;
  platform::Picture p = testsupport::RenderText(kFont, 15, testsupport::kLightTheme, text, error, 8);
  EXPECT_TRUE(error.empty()) << error;
  return p;
}

// What the reader's thread hands back, and on which thread.
struct Answer {
  SelectionReading reading;
  std::thread::id thread;
};
Answer ReadNow(SelectionReader& reader, platform::Picture picture, const std::string& languages,
               const std::string& folder) {
  std::promise<Answer> promise;
  std::future<Answer> future = promise.get_future();
  reader.Read(std::move(picture), languages, folder, [&promise](SelectionReading r) {
    promise.set_value({std::move(r), std::this_thread::get_id()});
  });
  EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  return future.get();
}

TEST(ModelChecks, EachFileIsLoadedInAChildOnceUntilItChanges) {
  testsupport::TempDir dir("lumivex-checks");
  const std::string model = (dir / "eng.traineddata").string();
  std::ofstream(model) << "first";
  int asked = 0;
  ModelChecks checks([&asked](const std::string&) {
    ++asked;
    return std::string("the engine stopped while loading it");
  });
  EXPECT_EQ(checks.Check(model), "the engine stopped while loading it");
  EXPECT_EQ(checks.Check(model), "the engine stopped while loading it");
  EXPECT_EQ(asked, 1);
  // Replaced (another size), then touched (same size, newer): asked again each time.
  std::ofstream(model) << "second!";
  checks.Check(model);
  EXPECT_EQ(asked, 2);
  fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(5));
  checks.Check(model);
  EXPECT_EQ(asked, 3);
  // A file that is not there is for the engine to report.
  EXPECT_EQ(checks.Check((dir / "none.traineddata").string()), "");
  EXPECT_EQ(asked, 3);
}

TEST(SelectionReader, ReadsTextOnItsOwnThreadWithTheEngineKept) {
  int checked = 0;
  SelectionReader reader([&checked](const std::string& path) {
    ++checked;
    EXPECT_EQ(fs::path(path).filename(), "eng.traineddata");
    return std::string();
  });
  const Answer first = ReadNow(reader, Text("Frames per second: 30\n\nSaved as PNG files."), "eng",
                               kSystemFolder);
  EXPECT_EQ(first.reading.outcome, Outcome::Text) << first.reading.message;
  EXPECT_EQ(first.reading.text, "Frames per second: 30\n\nSaved as PNG files.");
  EXPECT_NE(first.thread, std::this_thread::get_id());
  const Answer blank = ReadNow(reader, testsupport::Filled(300, 80, {246, 245, 244}), "eng", kSystemFolder);
  EXPECT_EQ(blank.reading.outcome, Outcome::NoText);
  EXPECT_TRUE(blank.reading.text.empty());
  // One engine for both: its model was checked once.
  EXPECT_EQ(checked, 1);
}

TEST(SelectionReader, CodesComeFirstAndNeedNoLanguageData) {
  const std::string link = "https://lumivex.example.org/pair?code=42";
  const std::vector<std::string> modules = testsupport::QrModules(link);
  ASSERT_FALSE(modules.empty()) << "qrencode failed (scripts/install-deps --with-tests)";
  const platform::Picture caption = Text("Scan to pair");
  const int side = static_cast<int>(modules.size()) * 4;
  platform::Picture picture = testsupport::Filled(side + 40, side + 40 + caption.height, {246, 245, 244});
  testsupport::DrawCode(picture, modules, 20, 20, 4, {0, 0, 0});
  for (int y = 0; y < caption.height; ++y)
    std::copy(caption.Row(y), caption.Row(y) + 4 * std::min(caption.width, picture.width),
              picture.Row(side + 40 + y));
  SelectionReader reader([](const std::string&) { return std::string(); });
  for (const char* languages : {"eng", "zzz"}) {
    const Answer a = ReadNow(reader, picture, languages, kSystemFolder);
    EXPECT_EQ(a.reading.outcome, Outcome::Codes) << languages << ": " << a.reading.message;
    EXPECT_EQ(a.reading.text, link) << languages;
    ASSERT_EQ(a.reading.codes.size(), 1u);
    EXPECT_EQ(a.reading.codes[0].kind, "QR-Code");
  }
}

TEST(SelectionReader, MissingOrDamagedDataIsToldAndNothingIsRead) {
  int checked = 0;
  SelectionReader reader([&checked](const std::string&) {
    ++checked;
    return std::string("the text engine stopped while loading it");
  });
  const platform::Picture text = Text("Recording settings");
  struct Case {
    const char* languages;
    std::string folder;
    const char* says;
  } cases[] = {
      {"eng", kSystemFolder,
       "eng.traineddata is damaged: the text engine stopped while loading it."},
      {"zzz", kSystemFolder, "The text language data for \"zzz\" is not installed"},
      {"eng", "/nonexistent/tessdata", "is not installed"},
      {"../eng", kSystemFolder, "is not a text language"},
  };
  for (const Case& c : cases) {
    const Answer a = ReadNow(reader, text, c.languages, c.folder);
    EXPECT_EQ(a.reading.outcome, Outcome::Failed) << c.languages << " in " << c.folder;
    EXPECT_TRUE(a.reading.text.empty()) << c.languages;
    EXPECT_NE(a.reading.message.find(c.says), std::string::npos)
        << c.languages << " in " << c.folder << ": " << a.reading.message;
  }
  // Only the model that is there was checked; a damaged one is checked again
  // at the next try (the caller's ModelChecks keeps the answers per file).
  EXPECT_EQ(checked, 1);
  ReadNow(reader, text, "eng", kSystemFolder);
  EXPECT_EQ(checked, 2);
}

}  // namespace
