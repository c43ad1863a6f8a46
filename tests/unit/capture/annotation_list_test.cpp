#include "capture/annotation_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Annotation Mark(AnnotationKind kind, int x, const char* text = "") {
  Annotation a;
  a.kind = kind;
  a.shape = wxRect(x, 10, 20, 20);
  a.colour = wxColour(255, 0, 0);
  a.text = text;
  return a;
}

// The list as a short text, one letter per mark: its x / 10 as a digit.
std::string Shown(const AnnotationList& list) {
  std::string out;
  for (const Annotation& a : list.Items()) out += static_cast<char>('0' + a.shape.x / 10);
  return out;
}

// Edits by letter: a1 adds mark 1, c clears, u undoes, r redoes.
std::string Edit(AnnotationList& list, const std::string& script) {
  for (size_t i = 0; i < script.size(); ++i) {
    switch (script[i]) {
      case 'a':
        list.Add(Mark(AnnotationKind::Line, 10 * (script[++i] - '0')));
        break;
      case 'c':
        list.Clear();
        break;
      case 'u':
        list.Undo();
        break;
      case 'r':
        list.Redo();
        break;
    }
  }
  return Shown(list);
}

TEST(AnnotationList, UndoAndRedoFollowTheEdits) {
  struct Case {
    const char* script;
    const char* shown;
    bool canUndo, canRedo;
  };
  const Case cases[] = {
      {"a1a2a3", "123", true, false},
      {"a1a2a3u", "12", true, true},
      {"a1a2a3uuu", "", false, true},
      {"a1a2a3uuuu", "", false, true},  // nothing more to undo: no change
      {"a1a2uur", "1", true, true},
      {"a1a2uurrr", "12", true, false},  // nothing more to redo
      {"a1a2ua3", "13", true, false},    // a new mark forgets what was undone
      {"a1a2ua3r", "13", true, false},
      {"a1a2c", "", true, false},    // clear is a step of its own
      {"a1a2cu", "12", true, true},  // ... and can be undone
      {"a1a2cur", "", true, false},
      {"a1a2cuu", "1", true, true},
      {"c", "", false, false},  // clearing nothing is no step
      {"a1cc", "", true, false},
      {"a1ccu", "1", true, true},
  };
  for (const Case& c : cases) {
    AnnotationList list;
    EXPECT_EQ(Edit(list, c.script), c.shown) << c.script;
    EXPECT_EQ(list.CanUndo(), c.canUndo) << c.script;
    EXPECT_EQ(list.CanRedo(), c.canRedo) << c.script;
  }
}

TEST(AnnotationList, UndoBringsBackTheSameMarks) {
  AnnotationList list;
  Annotation text = Mark(AnnotationKind::Text, 50, "A(b)c<d>");
  text.size = 18;
  Annotation stroke = Mark(AnnotationKind::Highlighter, 60);
  stroke.path = {wxPoint(1, 2), wxPoint(3, 4), wxPoint(8, 9)};
  list.Add(text);
  list.Add(stroke);
  list.Clear();
  ASSERT_TRUE(list.Undo());
  ASSERT_EQ(list.Items().size(), 2u);
  EXPECT_EQ(list.Items()[0], text);
  EXPECT_EQ(list.Items()[1], stroke);
}

TEST(AnnotationList, StepsCountUpAndReuseUndoneNumbers) {
  AnnotationList list;
  EXPECT_EQ(list.NextStepNumber(), 1);
  for (int i = 1; i <= 3; ++i) {
    list.Add(Mark(AnnotationKind::Step, i, std::to_string(list.NextStepNumber()).c_str()));
    list.Add(Mark(AnnotationKind::Rectangle, 5));  // other marks do not count
  }
  EXPECT_EQ(list.NextStepNumber(), 4);
  list.Undo();
  list.Undo();
  EXPECT_EQ(list.NextStepNumber(), 3);
  list.Clear();
  EXPECT_EQ(list.NextStepNumber(), 1);
  list.Undo();
  EXPECT_EQ(list.NextStepNumber(), 3);
}

}  // namespace
