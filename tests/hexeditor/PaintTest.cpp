// The colour set and the painted picture: the control is rendered into an image on the
// offscreen platform and chosen pixels of chosen cells are compared with the colours the
// cell rules give.

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "EditorFixture.h"
#include "TestSupport.h"
#include "hexeditor/KorHexEditorEx.h"
#include "platform/StoredLayout.h"

namespace vexa {
namespace {

// Distinct test colours, so each sampled pixel points to one painting rule. SetUp installs them on
// the control.
constexpr TColor kWhite = RGB(255, 255, 255);
constexpr TColor kActive = RGB(220, 255, 220);
constexpr TColor kFrame = RGB(255, 0, 0);
constexpr TColor kNonFocusFrame = RGB(0, 200, 200);
constexpr TColor kGrid = RGB(0, 128, 0);
constexpr TColor kOffsetBack = RGB(200, 200, 200);
constexpr TColor kCurrentOffsetBack = RGB(100, 100, 100);
constexpr TColor kFontColor = RGB(128, 0, 128);

// Resolves the colour to RGB and flips every channel with an XOR against 0xFFFFFF. For example
// kActive (220,255,220) becomes (35,0,35), the expected look of a selected cell.
TColor Invert(TColor c) { return ColorToRGB(c) ^ 0xFFFFFF; }
TColor Gray(TColor c) {
  const TColor rgb = ColorToRGB(c);
  // Integer luma whose weights sum to 256, so white stays 255 and black stays 0. For inverted
  // kActive (35,0,35): (74*35 + 0 + 36*35) / 256 = 3850 / 256 = 15, giving RGB(15,15,15).
  const int y = (74 * GetRValue(rgb) + 146 * GetGValue(rgb) + 36 * GetBValue(rgb)) / 256;
  return RGB(y, y, y);
}
// Converts the sampled QColor back to TColor, so pixels compare in the same form the colour set
// uses.
TColor Pixel(const QImage& image, int x, int y) { return QColorToColor(image.pixelColor(x, y)); }

// Six lowercase hex digits, left-padded with zeros, so mismatches print readable colours; 0xFF
// prints as 0000ff.
std::string Hex(TColor c) { return QString::number(ColorToRGB(c), 16).rightJustified(6, '0').toStdString(); }

// ---- the colour set --------------------------------------------------------------------------

TEST(KorHColors, DefaultsInPublishedOrder) {
  // The expected list is in property order. The loop walks the class's own meta-properties by
  // index from propertyOffset, so both the names and their order must match.
  TKorHColors colors;
  const std::vector<std::pair<const char*, TColor>> expected = {
      {"Background", clWindow},
      {"ChangedBackground", 0xA8FFFF},
      {"ChangedText", clMaroon},
      {"CursorFrame", clNavy},
      {"Offset", clBlack},
      {"OddColumn", clBlue},
      {"EvenColumn", clNavy},
      {"CurrentOffsetBackground", clBtnShadow},
      {"OffsetBackGround", clBtnFace},
      {"CurrentOffset", clBtnHighlight},
      {"Grid", clBtnFace},
      {"NonFocusCursorFrame", clAqua},
      {"ActiveFieldBackground", clWindow},
  };
  const QMetaObject* mo = colors.metaObject();
  // The count check catches a property that was added or dropped, which the index walk alone would
  // miss.
  ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const QMetaProperty p = mo->property(mo->propertyOffset() + int(i));
    EXPECT_STREQ(p.name(), expected[i].first);
    EXPECT_EQ(p.read(&colors).toInt(), expected[i].second) << expected[i].first;
  }
}

TEST(KorHColors, AssignCopiesAllColoursAndIgnoresForeignSources) {
  TKorHColors source, target;
  const QMetaObject* mo = source.metaObject();
  // Gives every property a different colour derived from its meta index, so a value copied into
  // the wrong property is detected.
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
    mo->property(i).write(&source, int(RGB(i, 2 * i, 3 * i)));
  int changes = 0;
  // Counts OnChange calls on the target. Every property differs from the source here, so Assign is
  // expected to report thirteen changes.
  target.OnChange = [&](TKorHColors*) { ++changes; };
  target.Assign(&source);
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
    EXPECT_EQ(mo->property(i).read(&target).toInt(), RGB(i, 2 * i, 3 * i)) << mo->property(i).name();
  EXPECT_EQ(changes, 13);

  changes = 0;
  // A repeat Assign from the unchanged source, one from a plain QObject and one from nullptr must
  // all stay silent. The Grid check confirms the last two left the copied values alone.
  target.Assign(&source);  // nothing differs
  QObject foreign;
  target.Assign(&foreign);
  target.Assign(nullptr);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(target.Grid(), source.Grid());
}

// Renders a windowed editor. SetUp installs the palette above, so each sample tells which colour
// rule painted it.
class PaintTest : public test::WindowedEditorTest<> {
protected:
  // The control starts unfocused; tests focus it when they need to.
  bool FocusAtStart() const override { return false; }
  void SetUp() override {
    WindowedEditorTest::SetUp();
    // Stops when the base setup failed fatally, because E may then be unusable.
    if (HasFatalFailure()) return;

    TKorHColors& c = *E->Colors();
    c.SetBackground(kWhite);
    c.SetActiveFieldBackground(kActive);
    c.SetCursorFrame(kFrame);
    c.SetNonFocusCursorFrame(kNonFocusFrame);
    c.SetGrid(kGrid);
    c.SetOffsetBackGround(kOffsetBack);
    c.SetCurrentOffsetBackground(kCurrentOffsetBack);
    c.SetCurrentOffset(kWhite);
    E->Font()->SetColor(kFontColor);
    // Switches off the dotted focus frame so it cannot disturb background and frame samples.
    // FocusFrameDrawsADottedInvertingRectangle switches it back on.
    E->SetFocusFrame(false);
  }
  // 64 bytes of 4Dh ('M': ink in both fields), four rows.
  void Load(int count = 64, char byte = 0x4D) { LoadBytes(QByteArray(count, byte)); }
  // Passes magenta, which equals none of the palette colours above.
  QImage Render() { return RenderOn(Qt::magenta); }
  int Cw() const { return E->CharWidth(); }
  // Columns 0 and 1 come before the hex field, and each byte takes two digit columns, the low
  // digit one further. With 16 bytes per row, byte 17 gives 2 + 2*1 = 4, and its low digit is 5.
  int HexCol(int pos, bool low = false) const { return 2 + 2 * (pos % E->BytesPerRow()) + (low ? 1 : 0); }
  int CharCol(int pos) const {
    // The character field starts three columns after the hex columns. In Unicode mode two bytes
    // share one character, so the byte offset within the row is halved.
    return E->HexColumnCount() + 3 + (pos % E->BytesPerRow()) / (E->UnicodeChars() ? 2 : 1);
  }
  // Data rows start at row 2, so with 16 bytes per row byte 17 lies on row 3.
  int RowOf(int pos) const { return pos / E->BytesPerRow() + 2; }

  // Below the baseline inside the text box: the text background.
  TColor TextBg(const QImage& img, int c, int r) {
    const QRect cell = E->CellRect(c, r);
    // Half a character in and two pixels above the cell bottom, which is below the glyphs'
    // baseline.
    return Pixel(img, cell.left() + Cw() / 2, cell.bottom() - 2);
  }
  // The cell's last pixel column (beyond the text box for wide cells): the brush. In the
  // offset column, whose text is right-aligned and whose last pixel holds the gutter edge,
  // the first pixel column.
  TColor Brush(const QImage& img, int c, int r) {
    const QRect cell = E->CellRect(c, r);
    return Pixel(img, c == 0 ? cell.left() : cell.right(), cell.bottom() - 2);
  }
  // The text box pixel farthest from the text background: the text colour where the glyph
  // covers a whole pixel.
  TColor Ink(const QImage& img, int c, int r) {
    const QRect cell = E->CellRect(c, r);
    // Starts from the TextBg sample point. It then scans the first character width above that line
    // for the pixel farthest from it in summed RGB distance, so fully covered glyph pixels beat
    // anti-aliased edges. When no pixel differs, the background itself is returned; tests use this
    // to detect a missing glyph.
    const QColor bg = img.pixelColor(cell.left() + Cw() / 2, cell.bottom() - 2);
    int best = -1;
    QColor ink = bg;
    for (int y = cell.top(); y < cell.bottom() - 2; ++y)
      for (int x = cell.left(); x < cell.left() + Cw(); ++x) {
        const QColor p = img.pixelColor(x, y);
        const int d = std::abs(p.red() - bg.red()) + std::abs(p.green() - bg.green()) + std::abs(p.blue() - bg.blue());
        if (d > best) best = d, ink = p;
      }
    return QColorToColor(ink);
  }
  // Glyph colours are compared per channel within a tolerance, since text rendering can shift
  // them. The default is 24; pass 0 to demand an exact match.
  static bool Near(TColor a, TColor b, int tolerance = 24) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
  }
};

TEST_F(PaintTest, ColorsPropertyKeepsItsObjectAndBackgroundIsTheControlColour) {
  // SetColors copies the values into the editor's own colour object and keeps its pointer. The
  // copied Background also becomes the control's Color, which shows in the strip beyond the grid.
  TKorHColors* own = E->Colors();
  TKorHColors other;
  other.SetBackground(RGB(1, 2, 3));
  other.SetOddColumn(RGB(4, 5, 6));
  E->SetColors(&other);
  EXPECT_EQ(E->Colors(), own);
  EXPECT_EQ(own->OddColumn(), RGB(4, 5, 6));
  EXPECT_EQ(E->Color(), RGB(1, 2, 3));
  Load();
  const QImage img = Render();
  EXPECT_EQ(Pixel(img, img.width() - 1, img.height() - 1), RGB(1, 2, 3)) << "the strip beyond the grid";
}

TEST_F(PaintTest, StoredLayoutKeepsColoursAsANestedObject) {
  // Colours are stored as a nested "Colors" object. Reading the layout into a fresh editor
  // restores the changed Grid and also the Background set in SetUp.
  E->Colors()->SetGrid(RGB(9, 8, 7));
  E->SetCaretKind(ckBottom);
  E->SetDrawGridLines(true);
  const QJsonObject json = WriteStoredLayout(E);
  ASSERT_TRUE(json.value("Colors").isObject());
  EXPECT_EQ(json.value("Colors").toObject().value("Grid").toInt(), RGB(9, 8, 7));
  EXPECT_EQ(json.value("CaretKind").toInt(), int(ckBottom));

  TKorHexEditorEx copy;
  ReadStoredLayout(&copy, json);
  EXPECT_EQ(copy.Colors()->Grid(), RGB(9, 8, 7));
  EXPECT_EQ(copy.Colors()->Background(), kWhite);
  EXPECT_EQ(copy.CaretKind(), ckBottom);
  EXPECT_TRUE(copy.DrawGridLines());
  EXPECT_TRUE(copy.DrawGutter3D());
}

// ---- data cells -----------------------------------------------------------------------------------

struct GroupCase {
  // How many bytes make up one column group; 1 and 2 are exercised below.
  int bytesPerColumn;
  // Hex column sampled on row 3.
  int col;
  bool odd;  // first, third … group
};

TEST_F(PaintTest, HexDigitGroupsAlternateBetweenOddAndEvenColumnColours) {
  E->Colors()->SetOddColumn(clBlue);
  E->Colors()->SetEvenColumn(clNavy);
  Load();
  // With two bytes per column, a group covers four digit columns (2–5, 6–9, 10…); with one byte it
  // covers two (2–3, 4–5, 6…). Groups alternate between OddColumn and EvenColumn, starting with
  // odd.
  const GroupCase cases[] = {
      {2, 2, true}, {2, 5, true}, {2, 6, false}, {2, 9, false}, {2, 10, true},
      {1, 2, true}, {1, 3, true}, {1, 4, false}, {1, 5, false}, {1, 6, true},
  };
  for (const GroupCase& g : cases) {
    E->SetBytesPerColumn(g.bytesPerColumn);
    const QImage img = Render();
    const TColor ink = Ink(img, g.col, 3);
    EXPECT_TRUE(Near(ink, g.odd ? clBlue : clNavy))
        << "bytes per column " << g.bytesPerColumn << ", col " << g.col << ": " << Hex(ink);
  }
}

TEST_F(PaintTest, ActiveFieldFollowsTheCaretWhileFocused) {
  Load();
  // Unfocused from the start: the character field is the active one.
  QImage img = Render();
  // The control is unfocused here, so only the character field gets ActiveFieldBackground and the
  // hex field keeps the plain background.
  EXPECT_TRUE(E->ActiveCharField());
  EXPECT_EQ(TextBg(img, CharCol(17), 3), kActive);
  EXPECT_EQ(TextBg(img, HexCol(17), 3), kWhite);

  // Focusing moves the caret to the hex field, so the two fields swap backgrounds.
  Focus(true);  // the caret is on the first hex digit
  img = Render();
  EXPECT_FALSE(E->ActiveCharField());
  EXPECT_EQ(TextBg(img, HexCol(17), 3), kActive);
  // The low digit's brush is active too: the fill between the digits belongs to the field.
  EXPECT_EQ(Brush(img, HexCol(17, true), 3), kActive);
  EXPECT_EQ(TextBg(img, CharCol(17), 3), kWhite);
  EXPECT_TRUE(Near(Ink(img, CharCol(17), 3), kFontColor));
  // The last column of each field ends it with the plain background beyond its character.
  EXPECT_EQ(TextBg(img, E->LastHexCol(), 3), kActive);
  EXPECT_EQ(Brush(img, E->LastHexCol(), 3), kWhite);

  // With the caret in the character field, that field is active again, up to its last character.
  E->SetCaretInCharField(true);
  img = Render();
  EXPECT_TRUE(E->ActiveCharField());
  EXPECT_EQ(TextBg(img, HexCol(17), 3), kWhite);
  EXPECT_EQ(TextBg(img, CharCol(17), 3), kActive);
  EXPECT_EQ(Brush(img, CharCol(17), 3), kActive);
  // The grid's last column is the final character cell. Its brush beyond the character is plain
  // background.
  EXPECT_EQ(Brush(img, E->ColCount() - 1, 3), kWhite);
}

TEST_F(PaintTest, ChangedBytesAndSelectionColours) {
  Load();
  Focus(true);
  // The caret frame is kept away from the cells sampled below.
  E->MoveCaretToPos(40, false);  // away from the bytes sampled
  const TColor changedBg = E->Colors()->ChangedBackground();
  const TColor changedText = E->Colors()->ChangedText();
  E->SetByteChanged(18, true);
  E->SetByteChanged(19, true);
  // The selection is inclusive, covering bytes 19, 20 and 21 (compare SetSelection(0, 4) giving
  // length 5 in the primitives tests).
  E->SetSelection(19, 21);
  const QImage img = Render();
  // Changed only.
  EXPECT_EQ(TextBg(img, HexCol(18), 3), changedBg);
  EXPECT_TRUE(Near(Ink(img, HexCol(18), 3), changedText));
  EXPECT_EQ(TextBg(img, CharCol(18), 3), changedBg);
  // Changed and selected: both inverted; the brush of the active field inverted too.
  EXPECT_EQ(TextBg(img, HexCol(19), 3), Invert(changedBg));
  EXPECT_TRUE(Near(Ink(img, HexCol(19), 3), Invert(changedText)));
  EXPECT_EQ(Brush(img, HexCol(19, true), 3), Invert(kActive)) << "byte 19 ends a column group";
  // Selected only, in the inactive field.
  EXPECT_EQ(TextBg(img, CharCol(20), 3), Invert(kWhite));
  EXPECT_EQ(Brush(img, CharCol(20), 3), Invert(kWhite));
  // The selection's last byte keeps its brush beyond the character.
  EXPECT_EQ(TextBg(img, HexCol(21, true), 3), Invert(kActive));
  EXPECT_EQ(Brush(img, HexCol(21, true), 3), kActive);
  EXPECT_EQ(Brush(img, CharCol(21), 3), kWhite);
  // Not selected.
  EXPECT_EQ(TextBg(img, HexCol(22), 3), kActive);
}

TEST_F(PaintTest, InsertModeShowsNoChangedBytes) {
  Load();
  E->SetByteChanged(18, true);
  E->SetSelection(18, 18);
  // Insert mode hides changed marks, so byte 18 shows only the selection: inverted plain
  // background (the hex field is inactive while unfocused) and inverted column ink.
  E->SetInsertMode(true);
  ASSERT_TRUE(E->InsertMode());
  const QImage img = Render();
  EXPECT_EQ(TextBg(img, HexCol(18), 3), Invert(kWhite));
  EXPECT_TRUE(Near(Ink(img, HexCol(18), 3), Invert(E->Colors()->EvenColumn())))
      << "byte 18 is in the second column group";
}

TEST_F(PaintTest, UnfocusedSelectionCanBeHiddenOrGrey) {
  Load();
  E->SetSelection(18, 21);
  Focus(false);
  const int c = CharCol(19), r = 3;  // the active (character) field while unfocused
  QImage img = Render();
  EXPECT_EQ(TextBg(img, c, r), Invert(kActive));

  E->SetGraySelectionIfNotFocused(true);
  img = Render();
  // The grey setting greys the inverted text background and ink of the active field. The brush is
  // not greyed.
  EXPECT_EQ(TextBg(img, c, r), Gray(Invert(kActive)));
  EXPECT_TRUE(Near(Ink(img, c, r), Gray(Invert(kFontColor))));
  EXPECT_EQ(Brush(img, c, r), Invert(kActive)) << "the brush stays inverted, not grey";

  // HideSelection wins over grey: the cell looks unselected, with the active background
  // everywhere.
  E->SetHideSelection(true);
  img = Render();
  EXPECT_EQ(TextBg(img, c, r), kActive);
  EXPECT_EQ(Brush(img, c, r), kActive);

  Focus(true);  // focused: neither setting applies
  img = Render();
  // Once focused, the hex field is the active one, and the selection is inverted as usual whatever
  // the two settings.
  EXPECT_EQ(TextBg(img, HexCol(19), r), Invert(kActive));
}

// ---- cursor frames ---------------------------------------------------------------------------------

class FrameTest : public PaintTest {
protected:
  // Whether the outline of r (QRect convention) is drawn in colour, checked at the middle
  // of each edge.
  static bool Outlined(const QImage& img, const QRect& r, TColor colour) {
    // Only the midpoint of each edge is sampled; corners and the full length of each line are not
    // checked.
    return Pixel(img, r.left(), r.center().y()) == colour && Pixel(img, r.right(), r.center().y()) == colour &&
           Pixel(img, r.center().x(), r.top()) == colour && Pixel(img, r.center().x(), r.bottom()) == colour;
  }
  QRect FrameOver(int firstCol, int lastCol, int r) {
    const QRect a = E->CellRect(firstCol, r), b = E->CellRect(lastCol, r);
    // The frame runs from the first cell's left edge to one character width into the last cell. It
    // ends one pixel above the cell bottom, so it leaves out the padding of wide cells and the
    // grid-line row.
    return QRect(QPoint(a.left(), a.top()), QPoint(b.left() + Cw() - 1, a.bottom() - 1));
  }
};

TEST_F(FrameTest, CaretInHexFieldFramesTheCharacter) {
  Load();
  Focus(true);
  E->MoveCaretToPos(20, false);
  const QImage img = Render();
  // With the caret in the hex field, the partner character cell is outlined in CursorFrame. The
  // next character cell must not be, which is checked at its left edge.
  EXPECT_TRUE(Outlined(img, FrameOver(CharCol(20), CharCol(20), 3), kFrame));
  EXPECT_NE(Pixel(img, E->CellRect(CharCol(21), 3).left(), E->CellRect(CharCol(21), 3).center().y()), kFrame);
}

TEST_F(FrameTest, CaretInCharFieldFramesTheByteDigitsTogether) {
  struct Case {
    bool unicode;
    int digits;
  };
  // A Unicode character covers two bytes, so the frame spans four hex digits instead of two.
  // Unicode is switched off again at the end of each pass.
  for (const Case k : {Case{false, 2}, Case{true, 4}}) {
    Load();
    E->SetUnicodeChars(k.unicode);
    Focus(true);
    E->MoveCaretToPos(20, true);
    const QImage img = Render();
    const int first = HexCol(20);
    EXPECT_TRUE(Outlined(img, FrameOver(first, first + k.digits - 1, 3), kFrame)) << k.digits << " digits";
    // The column right after the framed digits must not carry the frame colour at row height.
    EXPECT_NE(Pixel(img, E->CellRect(first + k.digits, 3).left(), E->CellRect(first, 3).center().y()), kFrame);
    E->SetUnicodeChars(false);
  }
}

TEST_F(FrameTest, FocusFrameDrawsADottedInvertingRectangle) {
  Load();
  E->SetFocusFrame(true);
  Focus(true);
  E->MoveCaretToPos(20, false);
  const QImage img = Render();
  const QRect frame = FrameOver(CharCol(20), CharCol(20), 3);
  int inverted = 0, plain = 0;
  // Walks the top edge of the frame. A dotted inverting line alternates inverted and plain pixels,
  // so the two counts differ by at most one.
  for (int x = frame.left(); x <= frame.right(); ++x) {
    const TColor p = Pixel(img, x, frame.top());
    inverted += p == Invert(kWhite);
    plain += p == kWhite;
  }
  EXPECT_GT(inverted, 0);
  EXPECT_GT(plain, 0);
  EXPECT_LE(std::abs(inverted - plain), 1) << "every other pixel";
}

TEST_F(FrameTest, UnfocusedFrameOnlyOnTheCaretCellWhenAsked) {
  Load();
  Focus(true);
  E->MoveCaretToPos(20, false);
  // The caret is placed while focused, then focus is taken away.
  Focus(false);
  const QRect caretCell = FrameOver(HexCol(20), HexCol(20), 3);
  const QRect partner = FrameOver(CharCol(20), CharCol(20), 3);
  QImage img = Render();
  // By default an unfocused control draws no frame, neither on the caret cell nor on its partner.
  EXPECT_FALSE(Outlined(img, caretCell, kNonFocusFrame));
  EXPECT_FALSE(Outlined(img, partner, kFrame));

  // With ShowPositionIfNotFocused, only the caret cell gets NonFocusCursorFrame. The partner stays
  // unframed in either colour.
  E->SetShowPositionIfNotFocused(true);
  img = Render();
  EXPECT_TRUE(Outlined(img, caretCell, kNonFocusFrame));
  EXPECT_FALSE(Outlined(img, partner, kFrame));
  EXPECT_FALSE(Outlined(img, partner, kNonFocusFrame));
}

TEST_F(FrameTest, EmptyDocumentShowsOneOffsetRowAndThePartnerFrame) {
  // Nothing is loaded, so the data is empty. Column HexColumnCount + 3 is the first character
  // column and row 2 is the first data row.
  Focus(true);
  ASSERT_EQ(E->DataSize(), 0);
  const QImage img = Render();
  const int charCol = E->HexColumnCount() + 3;
  EXPECT_TRUE(Outlined(img, FrameOver(charCol, charCol, 2), kFrame));
  // Column 4 is the hex column of byte 1. It stays plain even though the focused hex field is
  // active.
  EXPECT_EQ(TextBg(img, 4, 2), kWhite) << "no data cells are filled";
  // The offset text of the row: ink in the gutter left of the 4-pixel margin.
  const QRect gutter = E->CellRect(0, 2);
  int ink = 0;
  // Counts pixels left of the four-pixel margin that differ from the current-offset background.
  // The only row is the caret row, so that is its background.
  for (int x = gutter.left(); x < gutter.right() - 4; ++x)
    for (int y = gutter.top(); y < gutter.bottom(); ++y) ink += Pixel(img, x, y) != kCurrentOffsetBack;
  EXPECT_GT(ink, 0);
  // A zero-sized rectangle for row 3 shows the grid has a single data row.
  EXPECT_TRUE(E->CellRect(0, 3).isEmpty()) << "one data row";
}

// ---- offset column, ruler, grid lines and edges ------------------------------------------------------

TEST_F(PaintTest, CaretRowOffsetAndCaretColumnRulerAreHighlighted) {
  Load();
  E->SetShowRuler(true);
  // No focus is needed: the caret row and caret column are highlighted anyway.
  E->MoveCaretToPos(20, false);
  const QImage img = Render();
  EXPECT_EQ(Brush(img, 0, 3), kCurrentOffsetBack);
  EXPECT_EQ(Brush(img, 0, 2), kOffsetBack);
  // The offset text of the caret row in CurrentOffset, right-aligned 4 pixels from the edge.
  const QRect gutter = E->CellRect(0, 3);
  bool currentInk = false, inMargin = false;
  // Scans the gutter cell short of its last pixel column, which holds the edge. kWhite is
  // CurrentOffset from SetUp, and none of it may fall within three pixels of the right edge.
  for (int y = gutter.top(); y <= gutter.bottom(); ++y)
    for (int x = gutter.left(); x < gutter.right() - 1; ++x) {
      const bool ink = Pixel(img, x, y) == kWhite;
      currentInk |= ink;
      inMargin |= ink && x > gutter.right() - 4;
    }
  EXPECT_TRUE(currentInk);
  EXPECT_FALSE(inMargin);
  const int c = HexCol(20);
  const QRect ruler = E->CellRect(c, 0);
  // Ruler cells are sampled three pixels above their bottom. The caret's hex column is
  // highlighted; the column two to the right (the next byte) is not.
  EXPECT_EQ(Pixel(img, ruler.left() + Cw() / 2, ruler.bottom() - 3), kCurrentOffsetBack);
  const QRect other = E->CellRect(c + 2, 0);
  EXPECT_EQ(Pixel(img, other.left() + Cw() / 2, other.bottom() - 3), kOffsetBack);
}

TEST_F(PaintTest, GutterAndRulerEdges) {
  Load();
  E->SetShowRuler(true);
  // w is the gutter width, so x = w is the first pixel past the gutter. h is the height of the two
  // header rows, so y = h-1 is the header's last pixel row. The samples are taken on a data row
  // and in a ruler column.
  const int w = E->ColWidths(0);
  const int h = E->RowHeights(0) + E->RowHeights(1);
  const int y = E->CellRect(2, 4).center().y();
  const int x = E->CellRect(6, 0).center().x();
  struct Case {
    bool gutter3D, gridLines;
    TColor atW, atWm1, atHm1, atHm2;
  };
  const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
  // 3D: a shadow line just past the gutter and below the header, with a highlight line inside
  // each, whether or not grid lines are on. Flat with grid lines: grid in the gutter's last column
  // and the header's last row, and the control colour past the gutter. Flat without: offset
  // background throughout.
  const Case cases[] = {
      {true, false, shadow, light, shadow, light},
      {true, true, shadow, light, shadow, light},
      {false, true, kWhite, kGrid, kGrid, kOffsetBack},
      {false, false, kWhite, kOffsetBack, kOffsetBack, kOffsetBack},
  };
  for (const Case& k : cases) {
    E->SetDrawGutter3D(k.gutter3D);
    E->SetDrawGridLines(k.gridLines);
    const QImage img = Render();
    const std::string what = std::string(k.gutter3D ? "3D" : "flat") + (k.gridLines ? " with lines" : "");
    // Compared as hex strings, so a failure prints both colours readably.
    EXPECT_EQ(Hex(Pixel(img, w, y)), Hex(k.atW)) << what;
    EXPECT_EQ(Hex(Pixel(img, w - 1, y)), Hex(k.atWm1)) << what;
    EXPECT_EQ(Hex(Pixel(img, x, h - 1)), Hex(k.atHm1)) << what;
    EXPECT_EQ(Hex(Pixel(img, x, h - 2)), Hex(k.atHm2)) << what;
  }
}

TEST_F(PaintTest, GridLinesRunAlongCellBottomsTheFieldGapAndTheLastColumn) {
  Load();
  // Three cells are sampled: a hex cell, the gap column between the two fields, and the last
  // column of the grid.
  const QRect cell = E->CellRect(HexCol(18), 3);
  const QRect gap = E->CellRect(E->HexColumnCount() + 2, 3);
  const QRect last = E->CellRect(E->ColCount() - 1, 3);
  QImage img = Render();
  // Without grid lines, neither the cell bottom nor the gap carries the grid colour.
  EXPECT_NE(Pixel(img, cell.center().x(), cell.bottom()), kGrid);
  EXPECT_NE(Pixel(img, gap.left(), gap.center().y()), kGrid);

  E->SetDrawGridLines(true);
  img = Render();
  EXPECT_EQ(Pixel(img, cell.center().x(), cell.bottom()), kGrid);
  EXPECT_EQ(Pixel(img, gap.left(), gap.center().y()), kGrid);
  EXPECT_EQ(Pixel(img, gap.center().x(), gap.bottom()), kGrid);
  EXPECT_EQ(Pixel(img, last.right(), last.center().y()), kGrid);
  // Three pixels past the gutter lies the gap column after it; the line along the cell bottoms
  // continues under it.
  EXPECT_EQ(Pixel(img, E->ColWidths(0) + 3, cell.bottom()), kGrid) << "under the gap after the gutter";
  // Grid lines lie only along edges: one pixel below the cell centre is not grid.
  EXPECT_NE(Pixel(img, cell.center().x(), cell.center().y() + 1), kGrid);
}

TEST_F(PaintTest, InsertionMarkIsATwoPixelBarInTheTextColour) {
  Load();
  // The drop marker is a vertical bar in the character cell, at pixel columns left+1 and left+2
  // from top+1 down. The top pixel row is free, and the colour must match exactly (tolerance 0).
  E->SetDropMarker(true, CharCol(20), 3);
  const QRect cell = E->CellRect(CharCol(20), 3);
  QImage img = Render();
  EXPECT_TRUE(Near(Pixel(img, cell.left() + 1, cell.center().y()), kFontColor, 0));
  EXPECT_TRUE(Near(Pixel(img, cell.left() + 2, cell.top() + 1), kFontColor, 0));
  EXPECT_NE(Pixel(img, cell.left() + 1, cell.top()), kFontColor);
  E->SetDropMarker(false, -1, -1);
  img = Render();
  // After the marker is cleared, the bar's pixels no longer have the text colour.
  EXPECT_NE(Pixel(img, cell.left() + 1, cell.top() + 1), kFontColor);
}

// ---- the drawing hook -------------------------------------------------------------------------

TEST_F(PaintTest, OnDrawCellSeesTheCellAndItsColours) {
  // Byte A7h gives the two different hex digits A and 7, and a non-ASCII character in the
  // character field.
  Load(64, char(0xA7));
  struct Seen {
    QString text;
    QRect rect;
    // -1 marks a value never reported.
    TColor brush = -1, font = -1;
  };
  std::map<std::pair<int, int>, Seen> seen;
  // Records what the hook sees, keyed by (column, row). A later render overwrites earlier entries.
  E->OnDrawCell = [&](TCustomKorHexEditor*, TCanvas* canvas, int c, int r, QString& text, const QRect& rect, bool&) {
    seen[std::make_pair(c, r)] = {text, rect, canvas->BrushColor(), canvas->Font().Color()};
  };
  Render();
  const Seen& high = seen[std::make_pair(HexCol(17), 3)];
  EXPECT_EQ(high.text, "A");
  // The hook's rectangle is the text box: one character wide, starting at the cell's left edge.
  EXPECT_EQ(high.rect.width(), Cw());
  EXPECT_EQ(high.rect.left(), E->CellRect(HexCol(17), 3).left());
  // Unfocused: the hex field has the plain brush and the character field the active one with the
  // font colour.
  EXPECT_EQ(high.brush, kWhite);
  EXPECT_EQ(seen[std::make_pair(HexCol(17, true), 3)].text, "7");
  EXPECT_EQ(seen[std::make_pair(CharCol(17), 3)].text, QString(QChar(0x00A7)));
  EXPECT_EQ(seen[std::make_pair(CharCol(17), 3)].brush, kActive);
  EXPECT_EQ(seen[std::make_pair(CharCol(17), 3)].font, kFontColor);
  const Seen& offset = seen[std::make_pair(0, 3)];
  // The offset cell of row 3 shows offset 16, and its rectangle is the whole cell.
  EXPECT_EQ(offset.text, E->FormatOffset(16));
  EXPECT_EQ(offset.rect, E->CellRect(0, 3));
  // The gap column never reaches the hook. This is checked before the second render adds more
  // entries.
  EXPECT_EQ(seen.count(std::make_pair(E->HexColumnCount() + 2, 3)), 0u) << "the field gap shows nothing";

  // With swapped nibbles, the first digit column shows the low nibble.
  E->SetSwapNibbles(true);
  Render();
  EXPECT_EQ(seen[std::make_pair(HexCol(17), 3)].text, "7");
}

TEST_F(PaintTest, OnDrawCellCanReplaceTextOrSkipDrawingButFramesAndLinesStay) {
  Load();
  E->SetDrawGridLines(true);
  Focus(true);
  E->MoveCaretToPos(20, false);
  E->OnDrawCell = [&](TCustomKorHexEditor*, TCanvas*, int c, int, QString& text, const QRect&, bool&) {
    // Emptying the text of byte 18's high digit only removes its glyph. Ink then finds nothing but
    // the background, while the low digit still has ink.
    if (c == HexCol(18)) text.clear();
  };
  QImage img = Render();
  EXPECT_EQ(Ink(img, HexCol(18), 3), kActive) << "no glyph for the emptied text";
  EXPECT_NE(Ink(img, HexCol(18, true), 3), kActive);

  // Refusing every cell leaves all backgrounds and texts unpainted, showing the control colour.
  // The grid lines and the caret's partner frame are still drawn.
  E->OnDrawCell = [](TCustomKorHexEditor*, TCanvas*, int, int, QString&, const QRect&, bool& draw) { draw = false; };
  img = Render();
  EXPECT_EQ(Brush(img, HexCol(17, true), 3), kWhite) << "the control's colour, not the active background";
  EXPECT_EQ(Ink(img, HexCol(17), 3), kWhite);
  EXPECT_EQ(Brush(img, 0, 4), kWhite) << "offset cells undrawn too";
  const QRect cell = E->CellRect(HexCol(17), 3);
  EXPECT_EQ(Pixel(img, cell.center().x(), cell.bottom()), kGrid);
  const QRect partner = E->CellRect(CharCol(20), 3);
  EXPECT_EQ(Pixel(img, partner.left(), partner.center().y()), kFrame);
}

TEST_F(PaintTest, ExceptionFromOnDrawCellEndsThePaintAndReachesTheDisplay) {
  Load();
  int calls = 0;
  // The hook throws on its very first call. The paint ends there, so it runs once, and the message
  // arrives among the shown exceptions instead of escaping Render.
  E->OnDrawCell = [&](TCustomKorHexEditor*, TCanvas*, int, int, QString&, const QRect&, bool&) {
    ++calls;
    throw EKorHexEditor(QStringLiteral("draw failed"));
  };
  Render();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(test::TakeShownExceptions(), QStringList{"draw failed"});
}

}  // namespace
}  // namespace vexa
