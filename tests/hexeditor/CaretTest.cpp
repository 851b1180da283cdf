// The system caret of the control: glyph shape per kind, its life with the focus, and its
// placement after cell moves, scrolling, resizing and font changes.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "EditorFixture.h"
#include "TestSupport.h"
#include "hexeditor/KorHexEditorEx.h"

namespace vexa {
namespace {

// Where the control parks the caret when it has no visible cell to sit on, such as after its cell
// scrolls out of view or after a kind change; tests compare positions against it.
constexpr QPoint kOffScreen(-50, -50);

// Each test starts with a shown but unfocused control over a 4096-byte pattern, so tests can check
// the caret both before and after the focus arrives.
class CaretTest : public test::WindowedEditorTest<> {
protected:
  // The control starts unfocused; tests focus it when they need to.
  bool FocusAtStart() const override { return false; }
  void SetUp() override {
    WindowedEditorTest::SetUp();
    // Without this return, a failed window setup would go on to load bytes into a control that was
    // never built.
    if (HasFatalFailure()) return;
    LoadBytes(test::Pattern(4096));
  }
  // The window is dropped first so the check below proves that destroying the control also gives
  // up the caret.
  void TearDown() override {
    Window.reset();
    EXPECT_EQ(CaretOwner(), nullptr) << "the caret goes with its control";
    WindowedEditorTest::TearDown();
  }
  // The cell's top-left corner is where every placement is expected to put the caret.
  QPoint CurrentCellCorner() const { return E->CellRect(E->Col(), E->Row()).topLeft(); }
  // The white (inverting) part of the glyph as one rectangle; empty when the white pixels do
  // not form exactly one.
  static QRect WhiteBox(const QImage& glyph) {
    // Every pixel with a grey level of 128 or more is treated as white and joined into one
    // bounding box, while the count records how many there were.
    QRect box;
    int white = 0;
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x)
        if (qGray(glyph.pixel(x, y)) >= 128) {
          box |= QRect(x, y, 1, 1);
          ++white;
        }
    // The white pixels form one rectangle only if they fill their bounding box. For example, three
    // white pixels in an L shape give a 2x2 box, and since 3 is not 4 the result is empty.
    return white == box.width() * box.height() ? box : QRect();
  }
  QImage Render() { return RenderOn(Qt::white); }
};

// One row of the glyph table: the kind and modes to set, and the white shape expected.
struct ShapeCase {
  const char* name;
  TKorHCaretKind kind;
  bool insertFlag;
  bool readOnly;
  // Full covers the whole glyph, Left is a two-pixel bar on the left edge and Bottom is a
  // two-pixel strip along the bottom.
  enum { Full, Left, Bottom } shape;
};

TEST_F(CaretTest, GlyphShapePerKind) {
  const ShapeCase cases[] = {
      {"full", ckFull, false, false, ShapeCase::Full},
      {"full ignores insert", ckFull, true, false, ShapeCase::Full},
      {"left", ckLeft, false, false, ShapeCase::Left},
      {"bottom", ckBottom, false, false, ShapeCase::Bottom},
      {"auto overwrite", ckAuto, false, false, ShapeCase::Full},
      {"auto insert", ckAuto, true, false, ShapeCase::Left},
      {"auto read-only", ckAuto, false, true, ShapeCase::Bottom},
      {"auto read-only with the insert flag", ckAuto, true, true, ShapeCase::Bottom},
  };
  Focus(true);
  for (const ShapeCase& k : cases) {
    // The read-only view is cleared before the insert flag is set and only applied afterwards, so
    // the flag is set with the view writable; the assert below confirms it was stored.
    E->SetReadOnlyView(false);
    E->SetInsertMode(k.insertFlag);
    E->SetReadOnlyView(k.readOnly);
    E->SetCaretKind(k.kind);
    ASSERT_EQ(E->StoredInsertMode(), k.insertFlag) << k.name;
    // Rebuild for this state whatever was set before.
    Focus(false);
    // Losing and regaining the focus builds the caret again from the current kind and modes.
    Focus(true);
    const QImage& glyph = E->CaretGlyph();
    // The glyph is one character wide and two pixels shorter than a character.
    const int w = E->CharWidth(), h = E->CharHeight() - 2;
    ASSERT_EQ(glyph.size(), QSize(w, h)) << k.name;
    // With w = 8 and h = 14, for instance, Left expects QRect(0, 0, 2, 14) and Bottom expects
    // QRect(0, 12, 8, 2).
    const QRect expected = k.shape == ShapeCase::Full   ? QRect(0, 0, w, h)
                           : k.shape == ShapeCase::Left ? QRect(0, 0, 2, h)
                                                        : QRect(0, h - 2, w, 2);
    EXPECT_EQ(WhiteBox(glyph), expected) << k.name;
    EXPECT_EQ(CaretRect().size(), QSize(w, h)) << k.name;
  }
}

TEST_F(CaretTest, CaretLivesWhileFocused) {
  EXPECT_NE(CaretOwner(), E);
  Focus(true);
  EXPECT_EQ(CaretOwner(), E);
  EXPECT_TRUE(CaretVisible());
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner());

  // A selection gesture is started before the focus goes, so the next check can show that losing
  // the focus ended it.
  E->SetSelecting(true);
  Focus(false);
  EXPECT_EQ(CaretOwner(), nullptr);
  EXPECT_FALSE(E->Selecting()) << "losing the focus ends a selection gesture";

  // Moves without the focus leave no caret behind; the next focus finds the new cell.
  E->MoveCaretToPos(37, true);
  EXPECT_EQ(CaretOwner(), nullptr);
  Focus(true);
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner());
}

// The kind is left as the control starts, and the glyph follows the modes as ckAuto does in the
// table above.
TEST_F(CaretTest, AutoGlyphFollowsInsertModeAndReadOnlyViewWhileFocused) {
  Focus(true);
  E->MoveCaretToPos(20, false);
  const int h = E->CharHeight() - 2;
  E->SetInsertMode(true);  // the append row "0x1000" also widens the offset column
  EXPECT_EQ(WhiteBox(E->CaretGlyph()), QRect(0, 0, 2, h));
  // The offset column grows wider here, so the cell moves; the caret must follow it after the
  // rebuild.
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner()) << "rebuilding keeps the caret on its cell";
  EXPECT_TRUE(CaretVisible());
  E->SetReadOnlyView(true);
  EXPECT_EQ(WhiteBox(E->CaretGlyph()), QRect(0, h - 2, E->CharWidth(), 2));
  E->SetReadOnlyView(false);
  E->SetInsertMode(false);
  EXPECT_EQ(WhiteBox(E->CaretGlyph()), QRect(0, 0, E->CharWidth(), h));

  E->SetCaretKind(ckFull);
  E->SetInsertMode(true);
  EXPECT_EQ(WhiteBox(E->CaretGlyph()), QRect(0, 0, E->CharWidth(), h)) << "a fixed kind ignores the mode";
}

TEST_F(CaretTest, CaretKindChangeMovesTheCaretAwayUntilTheNextPlacement) {
  Focus(true);
  E->MoveCaretToPos(20, false);
  E->SetCaretKind(ckBottom);
  // After a kind change the caret is parked off screen until the next placement moves it back.
  EXPECT_EQ(GetCaretPos(), kOffScreen);
  EXPECT_EQ(WhiteBox(E->CaretGlyph()).height(), 2);
  E->MoveCaretToPos(21, false);
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner());

  Focus(false);
  E->SetCaretKind(ckLeft);  // unfocused: stored only
  EXPECT_EQ(CaretOwner(), nullptr);
  Focus(true);
  EXPECT_EQ(WhiteBox(E->CaretGlyph()).width(), 2);
}

TEST_F(CaretTest, FontChangeResizesTheGlyph) {
  Focus(true);
  const QSize before = E->CaretGlyph().size();
  // Six size steps larger must widen the characters; the assert stops the test if the font change
  // had no effect.
  E->Font()->SetSize(E->Font()->Size() + 6);
  ASSERT_GT(E->CharWidth(), before.width());
  EXPECT_EQ(E->CaretGlyph().size(), QSize(E->CharWidth(), E->CharHeight() - 2));
  EXPECT_EQ(CaretRect().size(), E->CaretGlyph().size());
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner());
}

TEST_F(CaretTest, ScrollingAndResizingReplaceTheCaret) {
  Focus(true);
  // The byte is a few rows down, so the top row can be moved both below and above it.
  E->MoveCaretToPos(3 * 16, false);
  const int row = E->Row();
  E->SetTopRow(row + 5);
  EXPECT_EQ(GetCaretPos(), kOffScreen) << "the caret cell scrolled out of view";
  E->SetTopRow(row - 1);
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner());

  // The caret is moved away by hand, so the check after the resize proves that the resize placed
  // it again.
  SetCaretPos(1, 1);
  Window->resize(700, 260);
  // Handling pending events and then the ones posted to the control lets the resize reach it
  // before the check.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(E);
  EXPECT_EQ(GetCaretPos(), CurrentCellCorner());
}

TEST_F(CaretTest, ActiveFieldFollowsTheCaretOnlyWhileFocused) {
  // While unfocused, the control reports the character field as active, whatever field the caret
  // is in.
  EXPECT_TRUE(E->ActiveCharField());
  Focus(true);
  EXPECT_FALSE(E->ActiveCharField()) << "the caret starts in the hex field";
  E->SetCaretInCharField(true);
  EXPECT_TRUE(E->ActiveCharField());
  Focus(false);
  E->SetCaretInCharField(false);
  EXPECT_TRUE(E->ActiveCharField());
  Focus(true);
  EXPECT_FALSE(E->ActiveCharField());
}

TEST_F(CaretTest, DrawnCaretInvertsOnlyTheGlyphsWhitePart) {
  E->SetCaretKind(ckLeft);
  Focus(true);
  E->MoveCaretToPos(20, false);
  // The cell is captured before rendering so that both images are compared over the same
  // rectangle.
  const QRect cell = E->CellRect(E->Col(), E->Row());
  const QImage shown = Render();
  // An image with the caret hidden serves as the reference for the shown one.
  ASSERT_TRUE(HideCaret(E));
  const QImage hidden = Render();
  ShowCaret(E);
  const int h = E->CharHeight() - 2;
  for (int y = cell.top(); y < cell.top() + h; ++y) {
    for (int x = cell.left(); x < cell.left() + E->CharWidth(); ++x) {
      const QRgb a = shown.pixel(x, y), b = hidden.pixel(x, y);
      // Under the two-pixel Left bar, red, green and blue are inverted (XOR with 0xFFFFFF) while
      // alpha is kept; every other pixel of the cell must be unchanged.
      if (x < cell.left() + 2)
        EXPECT_EQ(a, b ^ 0x00FFFFFFu) << x - cell.left() << "," << y - cell.top();
      else
        EXPECT_EQ(a, b) << x - cell.left() << "," << y - cell.top();
    }
  }
  // The row just below the glyph, inside the cell's last two rows, must stay untouched.
  EXPECT_EQ(shown.pixel(cell.left(), cell.top() + h), hidden.pixel(cell.left(), cell.top() + h));
}

}  // namespace
}  // namespace vexa
