// The editing every host shares: tools turn presses, drags and keys into
// marks through their requests, and the editor asks its host for what only
// a host can do. A host of the test's own writes the requests down.
#include "capture/annotation_editor.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps each request in the order it came and carries none of them out, so a test sees what the
// editor asked for without a window, clipboard or file.
class RecordingHost : public EditorHost {
 public:
  void Carry(EditorRequest request) override { requests.push_back(request); }
  // Text gets a look of its own (size 14, textColour) and every other kind blue and size 2, so a
  // mark styled for the wrong kind shows up in the checks.
  ToolStyle StyleFor(AnnotationKind kind) const override {
    ToolStyle style;
    style.colour = kind == AnnotationKind::Text ? textColour : wxColour(0, 0, 255);
    style.size = kind == AnnotationKind::Text ? 14 : 2;
    return style;
  }
  // Tells whether the request came at least once since the list was last emptied, not how often or
  // in which order.
  bool Asked(EditorRequest request) const {
    for (EditorRequest r : requests)
      if (r == request) return true;
    return false;
  }
  std::vector<EditorRequest> requests;
  // A test may change this between two calls of the editor, as a user does with the picker;
  // StyleFor reads it anew each time.
  wxColour textColour{0, 128, 0};
};

class AnnotationEditorTest : public ::testing::Test {
 protected:
  // Runs a whole gesture: tool, press, two moves, release. A failed ASSERT_TRUE leaves only this
  // helper, not the test that called it, so callers check the marks themselves.
  void DragWith(AnnotationKind kind, wxPoint from, wxPoint to) {
    editor.ChooseTool(kind);
    ASSERT_TRUE(editor.Press(from));
    // The stop halfway gives strokes a third position: from (10, 20) to (60, 90) it is (35, 55).
    editor.Drag(wxPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    editor.Drag(to);
    editor.Release(to);
  }
  // Goes straight to OnChar, so no letter is tried as a shortcut on the way; a test that wants
  // that calls KeyDown itself.
  void Type(const std::string& text) {
    for (char c : text) editor.OnChar(c, wxUniChar(c));
  }
  const std::vector<Annotation>& Marks() const { return editor.Marks().Items(); }

  RecordingHost host;
  // Declared after host, because members are built in this order and destroyed in reverse: the
  // host is there before the editor takes it and outlives it.
  AnnotationEditor editor{host};
};

// One editor draws all the kinds in turn, so this also shows that a finished drag leaves it ready
// for another tool.
TEST_F(AnnotationEditorTest, EachDragToolLeavesOneMarkOfItsKindAndLook) {
  for (AnnotationKind kind : {AnnotationKind::Line, AnnotationKind::Rectangle,
                              AnnotationKind::Ellipse, AnnotationKind::Arrow,
                              AnnotationKind::Highlighter, AnnotationKind::Pen,
                              AnnotationKind::Pixelate}) {
    const size_t before = Marks().size();
    DragWith(kind, wxPoint(10, 20), wxPoint(60, 90));
    ASSERT_EQ(Marks().size(), before + 1) << static_cast<int>(kind);
    const Annotation& mark = Marks().back();
    EXPECT_EQ(mark.kind, kind);
    EXPECT_TRUE(editor.Idle());
    if (kind == AnnotationKind::Pen || kind == AnnotationKind::Highlighter) {
      // Strokes keep every position the pointer went through.
      EXPECT_EQ(mark.path, (std::vector<wxPoint>{{10, 20}, {35, 55}, {60, 90}}));
    } else {
      // The size is the plain difference of the corners, 60 - 10 = 50 and 90 - 20 = 70, without
      // the extra pixel wxRect adds when built from two corner points.
      EXPECT_EQ(mark.shape, wxRect(10, 20, 50, 70));
    }
    if (kind != AnnotationKind::Highlighter) {
      EXPECT_EQ(mark.size, 2);
    }
    EXPECT_EQ(mark.colour, wxColour(0, 0, 255));
  }
}

// Press answers false so that the host can use the click itself. The release that follows without
// a drag must change nothing either.
TEST_F(AnnotationEditorTest, WithoutAToolAPressIsTheHostsAndDrawsNothing) {
  EXPECT_FALSE(editor.Press(wxPoint(5, 5)));
  editor.Release(wxPoint(9, 9));
  EXPECT_TRUE(Marks().empty());
  EXPECT_FALSE(host.Asked(EditorRequest::Redraw));
}

// The press and the release fall on one point, so the rectangle is 0 by 0: there is nothing to
// pixelate, and the editor must still come back to idle.
TEST_F(AnnotationEditorTest, PixelateWithoutAreaIsDropped) {
  DragWith(AnnotationKind::Pixelate, wxPoint(30, 30), wxPoint(30, 30));
  EXPECT_TRUE(Marks().empty());
  EXPECT_TRUE(editor.Idle());
}

TEST_F(AnnotationEditorTest, StepsCountOnAndReuseAnUndoneNumber) {
  editor.ChooseTool(AnnotationKind::Step);
  // A step is placed by the press alone; no release is needed between two of them.
  for (int x : {10, 40, 70}) editor.Press(wxPoint(x, 10));
  ASSERT_EQ(Marks().size(), 3u);
  EXPECT_EQ(Marks()[2].text, "3");
  editor.Undo();
  editor.Press(wxPoint(99, 10));
  // Undo left steps 1 and 2, so the next number is 3 again and not 4.
  EXPECT_EQ(Marks().back().text, "3");
}

TEST_F(AnnotationEditorTest, TextTakesTheKeysUntilEnterWithTheFontPickersLookAtTheEnd) {
  editor.ChooseTool(AnnotationKind::Text);
  editor.Press(wxPoint(100, 50));
  EXPECT_TRUE(editor.Typing());
  EXPECT_TRUE(host.Asked(EditorRequest::StartCaret));
  // While typing, the tools' letters are text, not tools.
  EXPECT_FALSE(editor.KeyDown('R', false, false, false));
  // "Ri" loses its i to the backspace and "ed!" follows, which makes "Red!".
  Type("Ri");
  EXPECT_TRUE(editor.KeyDown(WXK_BACK, false, false, false));
  Type("ed!");
  host.textColour = wxColour(200, 0, 0);  // the picker changes while typing
  EXPECT_TRUE(editor.KeyDown(WXK_RETURN, false, false, false));
  ASSERT_EQ(Marks().size(), 1u);
  EXPECT_EQ(Marks()[0].text, "Red!");
  EXPECT_EQ(Marks()[0].shape.GetPosition(), wxPoint(100, 50));
  // The colour is the one set after the typing, not the green the text was started with: the style
  // is asked for again when the text is finished.
  EXPECT_EQ(Marks()[0].colour, wxColour(200, 0, 0));
  EXPECT_EQ(Marks()[0].size, 14);
  EXPECT_TRUE(host.Asked(EditorRequest::StopCaret));
  // Enter ends the text but not the tool, so the next press can start another.
  EXPECT_EQ(editor.Tool(), AnnotationKind::Text);
}

// A press elsewhere, an output, undo or another tool: each finishes the text
// as typed so far, and an empty text is no mark.
TEST_F(AnnotationEditorTest, WhatEndsATextKeepsItAsTyped) {
  struct Case {
    const char* name;
    std::function<void(AnnotationEditor&)> end;
    size_t marksAfter;
  };
  const std::vector<Case> cases = {
      {"press", [](AnnotationEditor& e) { e.Press(wxPoint(300, 300)); }, 1},
      {"ctrl+s", [](AnnotationEditor& e) { e.KeyDown('S', true, false, false); }, 1},
      {"save button", [](AnnotationEditor& e) { e.Button(ToolbarButton::Save); }, 1},
      {"other tool", [](AnnotationEditor& e) { e.ChooseTool(AnnotationKind::Line); }, 1},
      {"undo", [](AnnotationEditor& e) { e.Undo(); }, 0},  // finished, then undone
  };
  for (const Case& c : cases) {
    // Each way of ending gets its own host and editor, so marks and a chosen tool do not carry
    // over from one case to the next.
    RecordingHost caseHost;
    AnnotationEditor e(caseHost);
    e.ChooseTool(AnnotationKind::Text);
    e.Press(wxPoint(10, 10));
    e.OnChar('a', wxUniChar('a'));
    c.end(e);
    EXPECT_TRUE(e.Idle()) << c.name;
    EXPECT_EQ(e.Marks().Items().size(), c.marksAfter) << c.name;
    // A press that ended a text starts no new one.
    EXPECT_FALSE(e.Typing()) << c.name;
  }
  // Here nothing is typed between the two presses, so the second one ends an empty text.
  editor.ChooseTool(AnnotationKind::Text);
  editor.Press(wxPoint(10, 10));
  editor.Press(wxPoint(20, 20));
  EXPECT_TRUE(Marks().empty()) << "an empty text was kept";
}

TEST_F(AnnotationEditorTest, KeysAskTheHostForTheOutputsAndPickTools) {
  struct Case {
    int key;
    bool ctrl, shift;
    EditorRequest asked;
  };
  for (const Case& c : {Case{'C', true, false, EditorRequest::Copy},
                        Case{'S', true, false, EditorRequest::Save},
                        Case{'O', false, false, EditorRequest::CopyText},
                        Case{'F', false, false, EditorRequest::ToolChanged}}) {
    RecordingHost caseHost;
    AnnotationEditor e(caseHost);
    EXPECT_TRUE(e.KeyDown(c.key, c.ctrl, c.shift, false)) << c.key;
    EXPECT_TRUE(caseHost.Asked(c.asked)) << c.key;
  }
  // The loop saw only the request; this shows that F really picks the pen.
  EXPECT_TRUE(editor.KeyDown('F', false, false, false));
  EXPECT_EQ(editor.Tool(), AnnotationKind::Pen);
  // Shift or Alt with a letter, Escape and the arrows are the host's.
  for (int key : {int(WXK_ESCAPE), int(WXK_LEFT), int('Q')})
    EXPECT_FALSE(editor.KeyDown(key, false, false, false)) << key;
  EXPECT_FALSE(editor.KeyDown('R', false, true, false));
  EXPECT_FALSE(editor.KeyDown('R', false, false, true));
  // The refused keys must also leave the chosen tool alone: R with Shift or Alt has not replaced
  // the pen.
  EXPECT_EQ(editor.Tool(), AnnotationKind::Pen);
}

TEST_F(AnnotationEditorTest, UndoRedoAndClearWithTheirKeysAndButtons) {
  DragWith(AnnotationKind::Rectangle, wxPoint(1, 1), wxPoint(9, 9));
  DragWith(AnnotationKind::Line, wxPoint(1, 1), wxPoint(9, 9));
  EXPECT_TRUE(editor.KeyDown('Z', true, false, false));
  EXPECT_EQ(Marks().size(), 1u);
  EXPECT_TRUE(editor.KeyDown('Z', true, true, false));  // Ctrl+Shift+Z redoes
  EXPECT_EQ(Marks().size(), 2u);
  // Takes the line away once more, so that Ctrl+Y has something to redo.
  editor.KeyDown('Z', true, false, false);
  EXPECT_TRUE(editor.KeyDown('Y', true, false, false));
  EXPECT_EQ(Marks().size(), 2u);

  host.requests.clear();
  editor.Button(ToolbarButton::Clear);
  EXPECT_TRUE(Marks().empty());
  // Clearing drops the chosen tool along with the marks.
  EXPECT_FALSE(editor.Tool().has_value());
  EXPECT_FALSE(host.Asked(EditorRequest::NothingToClear));
  // Clear is one step of the history, so a single undo returns both marks.
  editor.Undo();
  EXPECT_EQ(Marks().size(), 2u) << "undo did not bring the cleared marks back";
  editor.Clear();
  // The first Clear empties the list again; only this second one finds no marks and makes the
  // editor say so.
  editor.Clear();
  EXPECT_TRUE(host.Asked(EditorRequest::NothingToClear));
}

// The flag tells of the latest pick only: Arrow twice sets it, Pen after that resets it.
// ChooseTool and the toolbar button count alike.
TEST_F(AnnotationEditorTest, PickingTheSameToolAgainIsToldSoThatItsPickerToggles) {
  editor.ChooseTool(AnnotationKind::Arrow);
  EXPECT_FALSE(editor.ToolPickedAgain());
  editor.Button(ToolbarButton::Arrow);
  EXPECT_TRUE(editor.ToolPickedAgain());
  editor.Button(ToolbarButton::Pen);
  EXPECT_FALSE(editor.ToolPickedAgain());
}

TEST_F(AnnotationEditorTest, ActionButtonsAreRequestsOfTheHost) {
  for (auto [button, request] :
       {std::pair{ToolbarButton::Painter, EditorRequest::SaveForPainter},
        std::pair{ToolbarButton::Copy, EditorRequest::Copy},
        std::pair{ToolbarButton::CopyText, EditorRequest::CopyText},
        std::pair{ToolbarButton::Save, EditorRequest::Save},
        std::pair{ToolbarButton::Close, EditorRequest::Close}}) {
    // Emptied for each button, so a request left from an earlier one cannot pass for this one's.
    host.requests.clear();
    editor.Button(button);
    EXPECT_TRUE(host.Asked(request)) << static_cast<int>(button);
  }
}

// The count moves on with every change, so a host can tell whether the
// marks changed since it last sent the picture out.
TEST_F(AnnotationEditorTest, RevisionMovesOnWithEveryChange) {
  unsigned seen = editor.Marks().Revision();
  // The order matters, as each step needs the one before: undo needs the line, redo needs the
  // undo, and clear needs the line back. Otherwise a step would change nothing and the count could
  // stay.
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { DragWith(AnnotationKind::Line, wxPoint(0, 0), wxPoint(5, 5)); },
           [&] { editor.Undo(); }, [&] { editor.Redo(); }, [&] { editor.Clear(); }}) {
    change();
    // Only a different value is asked for, not one higher by a set amount.
    EXPECT_NE(editor.Marks().Revision(), seen);
    seen = editor.Marks().Revision();
  }
  editor.Redo();  // nothing to redo: no change
  EXPECT_EQ(editor.Marks().Revision(), seen);
}

}  // namespace
