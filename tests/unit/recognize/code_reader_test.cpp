// QR codes on the screen (drawn from qrencode's modules, in both themes and
// several at once) give their texts; interface text gives none; only http(s)
// addresses count as links to open.
#include "recognize/code_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "qr_pictures.h"
#include "rendered_text.h"

namespace {

using recognize::FindCodes;
using testsupport::DrawCode;
using testsupport::QrModules;

// Keeps the order of the codes and any repeats, so comparing with a one-element vector also fails
// when the same code is reported twice.
std::vector<std::string> Texts(const recognize::CodeSearch& s) {
  std::vector<std::string> texts;
  for (const auto& c : s.codes) texts.push_back(c.text);
  return texts;
}

TEST(CodeReader, QrCodesOnTheScreenGiveTheirTexts) {
  const std::string link = "https://lumivex.example.org/login?code=7F3A-22";
  // The spaces and semicolons matter here: QrModules hands the text to qrencode as one argument
  // with no shell between, so they arrive unsplit.
  const std::string wifi = "WIFI:T:WPA;S:Office 3rd floor;P:c0rrect horse;;";
  const std::vector<std::string> linkCode = QrModules(link), wifiCode = QrModules(wifi);
  ASSERT_FALSE(linkCode.empty()) << "qrencode failed (scripts/install-deps --with-tests)";
  ASSERT_FALSE(wifiCode.empty());
  // One row per module, and a code is square, so the row count is also its width. It includes the
  // border of two modules that QrModules asks for.
  const int side = static_cast<int>(linkCode.size());
  for (int scale : {2, 3, 5}) {
    // The 40 extra pixels are 20 of ground on each side, matching the (20, 20) the code is drawn
    // at.
    platform::Picture p = testsupport::Filled(side * scale + 40, side * scale + 40, {255, 255, 255});
    DrawCode(p, linkCode, 20, 20, scale, {0, 0, 0});
    const recognize::CodeSearch s = FindCodes(p);
    EXPECT_FALSE(s.failed) << s.message;
    EXPECT_EQ(Texts(s), std::vector<std::string>{link}) << scale << " px per module";
    // The expectations above let the test go on after a failure, so the first code may be missing
    // here.
    if (!s.codes.empty()) {
      EXPECT_EQ(s.codes[0].kind, "QR-Code");
    }
  }
  // A dark theme's code: light modules on a dark ground.
  platform::Picture dark = testsupport::Filled(side * 3 + 40, side * 3 + 40, {0x35, 0x35, 0x35});
  // DrawCode paints just the modules marked '1' and leaves the rest as ground, so passing a light
  // colour gives the inverted code.
  DrawCode(dark, linkCode, 20, 20, 3, {0xee, 0xee, 0xec});
  EXPECT_EQ(Texts(FindCodes(dark)), std::vector<std::string>{link});
  // Two codes side by side: both, each once.
  const int wide = static_cast<int>(wifiCode.size());
  // Across: 20 of margin, the first code, a gap of 40, the second code, 20 of margin, which makes
  // the 80. The second code therefore starts at side * 3 + 60. The height fits the larger of the
  // two.
  platform::Picture two = testsupport::Filled(side * 3 + wide * 3 + 80, std::max(side, wide) * 3 + 40,
                                              {255, 255, 255});
  DrawCode(two, linkCode, 20, 20, 3, {0, 0, 0});
  DrawCode(two, wifiCode, side * 3 + 60, 20, 3, {0, 0, 0});
  std::vector<std::string> both = Texts(FindCodes(two));
  // Sorting keeps the test independent of the order the codes are found in. 'W' sorts before 'h',
  // so the wifi text is expected first.
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<std::string>{wifi, link}));
}

TEST(CodeReader, InterfaceTextAndEmptyPicturesHoldNoCodes) {
  std::string error;
  for (const testsupport::Theme* theme : {&testsupport::kLightTheme, &testsupport::kDarkTheme}) {
    const platform::Picture text = testsupport::RenderText(
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13, *theme,
        "Order 4006381333931 shipped\nInvoice 12345678, ref ABC-1234-XYZ", error);
    ASSERT_TRUE(error.empty()) << error;
    const recognize::CodeSearch s = FindCodes(text);
    EXPECT_FALSE(s.failed);
    EXPECT_TRUE(s.codes.empty()) << theme->name << ": " << (s.codes.empty() ? "" : s.codes[0].text);
  }
  // A picture without pixels is valid input and gives an empty list.
  EXPECT_TRUE(FindCodes(platform::Picture{}).codes.empty());
  EXPECT_TRUE(FindCodes(testsupport::Filled(64, 48, {255, 255, 255})).codes.empty());
}

TEST(CodeReader, OnlyHttpAndHttpsAddressesAreLinks) {
  // The scheme counts in either case, and the host may be a name, an IPv4 address or a bracketed
  // IPv6 address with a port.
  for (const char* link : {"https://example.org", "http://example.org/a?b=c#d", "HTTPS://Example.org/",
                           "https://[::1]:8080/", "http://192.168.1.1"}) {
    EXPECT_TRUE(recognize::IsWebLink(link)) << link;
  }
  // Refused are addresses with nothing between the slashes and the next '/', '@', '?' or ':',
  // those with a blank or control character anywhere, even at the very start or end, other
  // schemes, and http(s) without its two slashes.
  for (const char* other : {"", "https://", "http:///etc/passwd", "https:// example.org",
                            "https://example.org/a b", "https://example.org\n", "https://exa\tmple.org",
                            "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org",
                            "mailto:a@example.org", "www.example.org", "https:example.org",
                            " https://example.org", "WIFI:T:WPA;S:x;P:y;;", "https://@evil",
                            "https://?x", "https://:80"}) {
    EXPECT_FALSE(recognize::IsWebLink(other)) << other;
  }
}

}  // namespace
