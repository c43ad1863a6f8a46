/*
 * Checks the strings, numbers and positions that the recording dialogs and corner markers show, by
 * calling the functions behind them directly instead of opening a window. The StopRecordValuesTest
 * cases write text into a preference store and read it back through ReadStopRecordValues, which
 * also derives the movie's folder and size from the stored path. The other tests need no store:
 * they pass literal input, often as a table of cases, and name the failing row in the message
 * where the input is text.
 */
#include "ui/record_info.h"
#include "ui/corner_markers.h"

#include "settings/app_pref.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so values stored by one test do not reach the
// next. prefs_ is declared after dir_ and so is destroyed before it: the store goes while its
// directory object still exists.
class StopRecordValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::make_unique<NWAppPref>(wxString::FromUTF8(dir_.str().c_str()));
  }
  testsupport::TempDir dir_{"lv-stopinfo"};
  std::unique_ptr<NWAppPref> prefs_;
};

TEST_F(StopRecordValuesTest, EmptyStoreShowsTheDialogsOwnDefaults) {
  const StopRecordValues v = ReadStopRecordValues(*prefs_);
  EXPECT_EQ(v.profileName, "Unknown");
  EXPECT_EQ(v.resolution, "Auto");
  for (const wxString* empty : {&v.bitrate, &v.aspect, &v.framerate, &v.audioCodec, &v.audioBitrate,
                                &v.sample, &v.channels})
    EXPECT_TRUE(empty->empty()) << *empty;
  EXPECT_EQ(v.duration, "00:00:00");
  EXPECT_EQ(v.currentMovie, "None");
}

TEST_F(StopRecordValuesTest, StoredValuesAreShownAsStored) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the stored movie paths are written with /";
#endif
  const char* plain[][2] = {{"ProfileName", "Small"},  {"Resolution", "1000x500"},
                            {"Bitrate", "900000"},     {"Aspect", "4:3"},
                            {"Framerate", "25"},       {"AudioCodec", "mp3"},
                            {"AudioBitrate", "64000"}, {"Sample", "44100"},
                            {"Channels", "2"},         {"Duration", "01:02:05"}};
  for (const auto& kv : plain) prefs_->SetText(kv[0], kv[1], kPreferencesSection, false);
  prefs_->SetText("CurrentMovie", "/home/u/Videos/Movie 20260101 120000.avi", kPreferencesSection,
                  true);

  const StopRecordValues v = ReadStopRecordValues(*prefs_);
  // Same order as the rows of plain, because the loop pairs the two by index. A field added to one
  // must be added at the same place in the other.
  const wxString got[] = {v.profileName, v.resolution,   v.bitrate, v.aspect,   v.framerate,
                          v.audioCodec,  v.audioBitrate, v.sample,  v.channels, v.duration};
  for (size_t i = 0; i < std::size(plain); ++i) EXPECT_EQ(got[i], plain[i][1]) << plain[i][0];
  EXPECT_EQ(v.currentMovie, "/home/u/Videos/Movie 20260101 120000.avi");
  EXPECT_EQ(MovieNameShown(v.currentMovie), "Movie 20260101 120000.avi");
  EXPECT_EQ(v.folder, "/home/u/Videos");
  EXPECT_TRUE(v.size.empty()) << "no such file: no size";
}

// The stop dialog says where the movie went and how large it is.
TEST_F(StopRecordValuesTest, TheMoviesFolderAndSize) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the stored movie paths are written with /";
#endif
  const std::string movie = dir_.str() + "/Movie 20260101 120000.mp4";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its size is read. 2500 bytes must show as 2.5 kB, so a kB is 1000 bytes here; with
  // 1024 it would be about 2.4.
  std::ofstream(movie) << std::string(2500, 'x');
  prefs_->SetText("CurrentMovie", wxString::FromUTF8(movie.c_str()), kPreferencesSection, true);
  const StopRecordValues v = ReadStopRecordValues(*prefs_);
  EXPECT_EQ(v.folder, wxString::FromUTF8(dir_.str().c_str()));
  EXPECT_EQ(v.size, "2.5 kB");
}

// The real size is added in brackets only when it differs from the stored text: 853x479 became
// 852x478, while 1280x720 would merely be repeated. A size of 0 x 0 adds nothing.
TEST(ResolutionShown, TheMoviesOwnSizeWhereItSaysMore) {
  EXPECT_EQ(ResolutionShown("Source", 1920, 1080), "Source (1920x1080)");
  EXPECT_EQ(ResolutionShown("853x479", 852, 478), "853x479 (852x478)");
  EXPECT_EQ(ResolutionShown("1280x720", 1280, 720), "1280x720");
  EXPECT_EQ(ResolutionShown("Auto", 0, 0), "Auto");
}

// The stop dialog's cut fields: seconds from 0, as people type them.
TEST(ParseCutSeconds, SecondsFromZeroAsTyped) {
  // An empty field counts as 0, and a comma works as the decimal point. 1e3 and 0x10 are refused
  // although strtod would take them, and 86400, one day in seconds, is the largest value accepted.
  const struct {
    const char* text;
    double seconds;  // -1: refused
  } cases[] = {{"", 0},   {" 1 ", 1},       {"0.5", 0.5},  {"0,5", 0.5}, {".5", 0.5},
               {"2.", 2}, {"-1", -1},       {"1e3", -1},   {"abc", -1},  {"1.2.3", -1},
               {".", -1}, {"86400", 86400}, {"86401", -1}, {"0x10", -1}};
  for (const auto& c : cases) {
    const std::optional<double> got = ParseCutSeconds(c.text);
    if (c.seconds < 0) {
      EXPECT_FALSE(got) << c.text;
    } else {
      // ASSERT leaves the test here when there is no value, since reading an empty optional on the
      // next line would be undefined.
      ASSERT_TRUE(got) << c.text;
      EXPECT_DOUBLE_EQ(*got, c.seconds) << c.text;
    }
  }
}

TEST(TrimOutcomeText, SaysWhatWasCutOrWhyNot) {
  TrimRequest request;
  request.cutAtStart = 1;
  request.cutAtEnd = 0.5;
  TrimResult result;
  result.outcome = TrimOutcome::Trimmed;
  EXPECT_EQ(TrimOutcomeText(request, result), "Cut 1 s off the start and 0.5 s off the end.");
  result.startsEarly = 0.32;
  EXPECT_TRUE(TrimOutcomeText(request, result).Contains("starts 0.32 s before the cut"));
  // startsEarly is still 0.32 from the step before, so the exact match below also shows that a
  // failed trim says nothing of an early start.
  result.outcome = TrimOutcome::CutTooLong;
  result.problem = "the cuts leave nothing of the movie";
  EXPECT_EQ(TrimOutcomeText(request, result),
            "Cannot trim the movie: the cuts leave nothing of the movie. It is as it was.");
}

TEST(MovieFolderShown, PartBeforeLastSeparator) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the movie paths are written with /";
#endif
  // A file in the root keeps "/" as its folder, where simply cutting before the separator would
  // leave nothing.
  const char* cases[][2] = {{"None", ""}, {"/a/b/c.mp4", "/a/b"}, {"/c.mp4", "/"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(MovieFolderShown(c[0]), c[1]) << c[0];
}

TEST(MovieNameShown, PartAfterLastSeparator) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the movie paths are written with /";
#endif
  // A path that ends in a separator has an empty name, and a backslash is an ordinary character of
  // a name on Linux.
  const char* cases[][2] = {
      {"None", "None"}, {"/a/b/c.mp4", "c.mp4"}, {"dir/", ""}, {"", ""}, {"a\\b.avi", "a\\b.avi"}};
  for (const auto& c : cases) EXPECT_EQ(MovieNameShown(c[0]), c[1]) << c[0];
}

TEST(CentredOrigin, CentresAndTruncatesTowardZero) {
  // The halved difference drops its fraction toward zero: (1080 - 301) / 2 = 389.5 gives 389, and
  // (101 - 200) / 2 = -49.5 gives -49. Rounding down instead would give -50 there, and -12 in
  // place of -11 in the last row.
  const struct {
    platform::Rect area;
    wxSize size;
    wxPoint expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {400, 301}, {760, 389}},
      {{100, 50, 101, 11}, {200, 40}, {100 - 49, 50 - 14}},  // smaller source: negative offsets
      {{-10, -10, 0, 0}, {3, 3}, {-11, -11}},
  };
  for (const auto& c : cases) EXPECT_EQ(CentredOrigin(c.area, c.size), c.expected);
}

TEST(CornerMarkerPositions, OutsideTopLeftInsideBottomRight) {
  // The left and top markers start 18 pixels before the area (100 - 18 = 82, 200 - 18 = 182). The
  // right and bottom ones start on its last column and row: 100 + 300 - 1 = 399 and 200 + 150 - 1
  // = 349.
  const auto places = CornerMarkerPositions(platform::Rect{100, 200, 300, 150});
  EXPECT_EQ(places[kTopLeftMarker], wxPoint(82, 182));
  EXPECT_EQ(places[kTopRightMarker], wxPoint(399, 182));
  EXPECT_EQ(places[kBottomLeftMarker], wxPoint(82, 349));
  EXPECT_EQ(places[kBottomRightMarker], wxPoint(399, 349));
  // Nothing keeps them on the screen.
  EXPECT_EQ(CornerMarkerPositions(platform::Rect{0, 0, 10, 10})[kTopLeftMarker], wxPoint(-18, -18));
}

}  // namespace
