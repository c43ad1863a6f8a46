/*
 * Checks the mapping between annotation tools, toolbar buttons and shortcut keys, in both
 * directions for the tools listed, and that the action buttons and some other keys give no tool.
 */
#include "capture/toolbar.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ToolbarKeys, EveryToolHasItsOwnButtonAndKey) {
  struct Case {
    AnnotationKind tool;
    ToolbarButton button;
    int key;
  };
  const Case cases[] = {
      {AnnotationKind::Line, ToolbarButton::Line, 'L'},
      {AnnotationKind::Rectangle, ToolbarButton::Rectangle, 'R'},
      {AnnotationKind::Ellipse, ToolbarButton::Ellipse, 'E'},
      {AnnotationKind::Arrow, ToolbarButton::Arrow, 'A'},
      {AnnotationKind::Text, ToolbarButton::Text, 'T'},
      {AnnotationKind::Highlighter, ToolbarButton::Highlighter, 'H'},
      {AnnotationKind::Pixelate, ToolbarButton::Pixelate, 'P'},
      {AnnotationKind::Step, ToolbarButton::Steps, 'N'},
  };
  // Going there and back also rules out sharing: if two tools had the same button or key, the way
  // back could give only one of them and the other's case would fail.
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonOfTool(c.tool), c.button) << static_cast<char>(c.key);
    EXPECT_EQ(ToolOfButton(c.button), c.tool) << static_cast<char>(c.key);
    EXPECT_EQ(ShortcutOfTool(c.tool), c.key);
    EXPECT_EQ(ToolOfShortcut(c.key), c.tool) << static_cast<char>(c.key);
  }
}

TEST(ToolbarKeys, ActionButtonsAndOtherKeysPickNoTool) {
  for (ToolbarButton b : {ToolbarButton::Clear, ToolbarButton::Painter, ToolbarButton::Copy,
                          ToolbarButton::Save, ToolbarButton::Close})
    EXPECT_FALSE(ToolOfButton(b).has_value()) << static_cast<int>(b);
  // Shortcuts are upper-case codes, so 'l' picks nothing although 'L' is the line tool. The int()
  // casts give the list a single element type, without which the loop would not compile.
  for (int key : {int('C'), int('S'), int('Z'), int('Y'), int('l'), int('1'), 0})
    EXPECT_FALSE(ToolOfShortcut(key).has_value()) << key;
}

}  // namespace
