#include "capture/toolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Every drawing tool.
std::vector<AnnotationKind> AllTools() {
  std::vector<AnnotationKind> tools;
  for (int k = 0; k < kAnnotationKindCount; ++k)
    tools.push_back(static_cast<AnnotationKind>(k));
  return tools;
}

// The toolbar's buttons that pick a drawing tool.
std::vector<ToolbarButton> ToolButtons() {
  std::vector<ToolbarButton> buttons;
  for (int b = 0; b < kToolbarButtonCount; ++b)
    if (ToolOfButton(static_cast<ToolbarButton>(b))) buttons.push_back(static_cast<ToolbarButton>(b));
  return buttons;
}

TEST(ToolbarKeys, EveryToolHasOneButtonThatPicksItBack) {
  std::set<ToolbarButton> buttons;
  for (AnnotationKind tool : AllTools()) {
    const ToolbarButton button = ButtonOfTool(tool);
    EXPECT_EQ(ToolOfButton(button), tool) << "tool " << static_cast<int>(tool);
    buttons.insert(button);
  }
  EXPECT_EQ(buttons.size(), AllTools().size()) << "two tools share a button";
  // And no other button picks a tool: a button's tool has that button.
  EXPECT_EQ(ToolButtons().size(), AllTools().size());
  for (ToolbarButton button : ToolButtons())
    EXPECT_EQ(ButtonOfTool(*ToolOfButton(button)), button) << "button " << static_cast<int>(button);
}

TEST(ToolbarKeys, EveryToolHasItsOwnCapitalLetterThatPicksItBack) {
  std::set<int> keys;
  for (AnnotationKind tool : AllTools()) {
    const int key = ShortcutOfTool(tool);
    EXPECT_TRUE(key >= 'A' && key <= 'Z') << "tool " << static_cast<int>(tool) << ": key " << key;
    EXPECT_EQ(ToolOfShortcut(key), tool) << static_cast<char>(key);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), AllTools().size()) << "two tools share a key";
}

// Of all key codes (letters, digits, the toolkit's special keys), only a
// tool's own key picks a tool.
TEST(ToolbarKeys, NoOtherKeyPicksATool) {
  std::set<int> keys;
  for (AnnotationKind tool : AllTools()) keys.insert(ShortcutOfTool(tool));
  for (int key = 0; key < 0x1000; ++key) {
    if (keys.count(key)) continue;
    EXPECT_FALSE(ToolOfShortcut(key).has_value()) << "key code " << key;
  }
}

TEST(ToolbarKeys, ActionButtonsAndOtherKeysPickNoTool) {
  for (ToolbarButton b : {ToolbarButton::Clear, ToolbarButton::Painter, ToolbarButton::Copy,
                          ToolbarButton::CopyText, ToolbarButton::Save, ToolbarButton::Close})
    EXPECT_FALSE(ToolOfButton(b).has_value()) << static_cast<int>(b);
  for (int key : {int('C'), int('S'), int('Z'), int('Y'), int('l'), int('1'), 0})
    EXPECT_FALSE(ToolOfShortcut(key).has_value()) << key;
}

// O presses Copy Text; no key is both a tool's and a button's, and no
// other key presses a button.
TEST(ToolbarKeys, OPressesCopyTextAndNoToolsKeyPressesAButton) {
  EXPECT_EQ(ButtonOfShortcut('O'), ToolbarButton::CopyText);
  EXPECT_FALSE(ToolOfShortcut('O').has_value());
  for (AnnotationKind tool : AllTools())
    EXPECT_FALSE(ButtonOfShortcut(ShortcutOfTool(tool)).has_value()) << static_cast<int>(tool);
  for (int key = 0; key < 0x1000; ++key) {
    if (key == 'O') continue;
    EXPECT_FALSE(ButtonOfShortcut(key).has_value()) << "key code " << key;
  }
}

// The width and height a PNG file's header gives, or 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return {0, 0};
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature, kSignature + 8, head) || std::string(head + 12, head + 16) != "IHDR")
    return {0, 0};
  auto big = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
           head[at + 3];
  };
  return {big(16), big(20)};
}

// Every button's picture is in the default theme at 100 %, 150 % and 200 %
// (a button added without its larger copies is blurred on a scaled screen).
TEST(ToolbarPictures, EveryButtonHasItsPictureAtEachScale) {
  const std::string theme = std::string(LUMIVEX_SOURCE_DIR) + "/data/Themes/default/";
  const struct {
    const char* suffix;
    uint32_t pixels;
  } scales[] = {{"", 25}, {"_1_5x", 38}, {"_2x", 50}};
  std::set<std::string> names;
  for (int b = 0; b < kToolbarButtonCount; ++b) {
    const std::string name = PictureOfButton(static_cast<ToolbarButton>(b));
    ASSERT_FALSE(name.empty()) << "button " << b;
    names.insert(name);
    for (const auto& scale : scales) {
      const std::string file = name + scale.suffix + ".png";
      EXPECT_EQ(PngSize(theme + file), std::make_pair(scale.pixels, scale.pixels)) << file;
    }
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kToolbarButtonCount)) << "two buttons share a picture";
}

}  // namespace
