/*
 * Tests vexa's colour, font and canvas wrappers over Qt. Plain colours are compared channel by
 * channel with QColor and with the RGB, GetRValue, GetGValue and GetBValue helpers. System colours
 * are read from QApplication's palette when they are used, so SystemColorTest installs a palette
 * of its own and restores the old one afterwards. Font tests cover how point size and pixel height
 * convert, when OnChange fires, clamping and access to properties by name. Canvas tests draw into
 * a white 40x30 QImage through a QPainter passed to TCanvas::BeginPaint, and read pixels only
 * after EndPaint and QPainter::end.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace vexa {
namespace {

// ---- colours ----------------------------------------------------------------------------------

TEST(ColorTest, PlainColoursAreBgrValues) {
  struct Case {
    TColor color;
    int r, g, b;
  };
  // The dark colours pin the channel order: clMaroon must come out with red 128 and clNavy with
  // blue 128, so swapping red and blue fails both cases, and RGB(1, 2, 3) gives three different
  // channels.
  const Case cases[] = {
      {clBlack, 0, 0, 0},      {clMaroon, 128, 0, 0},     {clNavy, 0, 0, 128},     {clBlue, 0, 0, 255},
      {clAqua, 0, 255, 255},   {clRed, 255, 0, 0},        {clYellow, 255, 255, 0}, {clWhite, 255, 255, 255},
      {clGray, 128, 128, 128}, {clSilver, 192, 192, 192}, {RGB(1, 2, 3), 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(ColorToQColor(c.color), QColor(c.r, c.g, c.b));
    // For a plain colour ColorToRGB must give back the same value that RGB builds from the three
    // channels; system colours, tested below, differ here.
    EXPECT_EQ(ColorToRGB(c.color), RGB(c.r, c.g, c.b));
    EXPECT_EQ(GetRValue(c.color), c.r);
    EXPECT_EQ(GetGValue(c.color), c.g);
    EXPECT_EQ(GetBValue(c.color), c.b);
  }
  // RGB keeps each channel in its byte.
  EXPECT_EQ(RGB(256 + 5, -1, 0), RGB(5, 255, 0));
}

// Installs a palette with distinct colours and restores the old one afterwards.
class SystemColorTest : public ::testing::Test {
protected:
  // The old palette is saved before anything changes. Each role gets a colour whose channels step
  // by one per role, so reading the wrong role gives a wrong value. The Text role is set apart in
  // the Disabled group, and the cases below read it through clGrayText.
  void SetUp() override {
    FSaved = QApplication::palette();
    QPalette p = FSaved;
    p.setColor(QPalette::All, QPalette::Base, QColor(10, 20, 30));
    p.setColor(QPalette::All, QPalette::Text, QColor(11, 21, 31));
    p.setColor(QPalette::All, QPalette::Button, QColor(12, 22, 32));
    p.setColor(QPalette::All, QPalette::Dark, QColor(13, 23, 33));
    p.setColor(QPalette::All, QPalette::Light, QColor(14, 24, 34));
    p.setColor(QPalette::All, QPalette::Highlight, QColor(15, 25, 35));
    p.setColor(QPalette::All, QPalette::HighlightedText, QColor(16, 26, 36));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(17, 27, 37));
    QApplication::setPalette(p);
  }
  // The palette is application-wide state that later tests also see, so it is put back here; gtest
  // runs TearDown even after a failed expectation.
  void TearDown() override { QApplication::setPalette(FSaved); }
  QPalette FSaved;
};

TEST_F(SystemColorTest, SystemColoursFollowTheApplicationPalette) {
  struct Case {
    TColor color;
    QColor expected;
  };
  // clDefault resolves to the same Base colour as clWindow (10, 20, 30).
  const Case cases[] = {
      {clWindow, QColor(10, 20, 30)},    {clDefault, QColor(10, 20, 30)},       {clWindowText, QColor(11, 21, 31)},
      {clBtnFace, QColor(12, 22, 32)},   {clBtnShadow, QColor(13, 23, 33)},     {clBtnHighlight, QColor(14, 24, 34)},
      {clHighlight, QColor(15, 25, 35)}, {clHighlightText, QColor(16, 26, 36)}, {clGrayText, QColor(17, 27, 37)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.color));
    // clDefault is allowed to fail IsSystemColor; every other case must be a system colour.
    EXPECT_TRUE(IsSystemColor(c.color) || c.color == clDefault);
    EXPECT_EQ(ColorToQColor(c.color), c.expected);
    EXPECT_EQ(ColorToRGB(c.color), RGB(c.expected.red(), c.expected.green(), c.expected.blue()));
  }
  // These raw values are pinned, so renumbering the system colour constants breaks this test, and
  // so does any integer that holds one.
  EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(static_cast<uint32_t>(clBtnShadow), 0x80000010u);
  EXPECT_EQ(static_cast<uint32_t>(clBtnHighlight), 0x80000014u);
}

// Gutters and grid lines are drawn in the button face on the white of a window, and the caret
// row's offset in the button highlight on the button shadow: the installed scheme keeps each
// pair clearly apart.
TEST_F(SystemColorTest, InstalledSchemeSetsTheButtonFaceApartFromTheWindow) {
  // Base is forced to white before InstallSystemColors runs. The checks then show that installing
  // the scheme leaves the window colour alone and derives the button colours from it.
  QPalette p = QApplication::palette();
  p.setColor(QPalette::All, QPalette::Base, Qt::white);
  QApplication::setPalette(p);
  InstallSystemColors();
  EXPECT_EQ(ColorToQColor(clWindow), QColor(Qt::white));
  // qGray gives a weighted brightness from 0 to 255. The button face must sit at least 40 levels
  // below white, and the button highlight at least 100 above the button shadow.
  EXPECT_GE(qGray(ColorToQColor(clWindow).rgb()) - qGray(ColorToQColor(clBtnFace).rgb()), 40);
  EXPECT_GE(qGray(ColorToQColor(clBtnHighlight).rgb()) - qGray(ColorToQColor(clBtnShadow).rgb()), 100);
}

// clNone passes through ColorToRGB unchanged instead of being resolved, and it converts to a fully
// transparent QColor.
TEST(ColorTest, NoneIsTransparentAndStaysNone) {
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_FALSE(IsSystemColor(clNone));
  EXPECT_FALSE(IsSystemColor(clWhite));
}

// ---- fonts ------------------------------------------------------------------------------------

TEST(FontTest, DefaultsAndSizeHeightConversion) {
  // A new font defaults to Courier New at height -15, and reading Size gives 11.
  TFont f;
  EXPECT_EQ(f.Name(), QStringLiteral("Courier New"));
  EXPECT_EQ(f.Height(), -15);
  EXPECT_EQ(f.Size(), 11);
  struct Case {
    int size, height;
  };
  // The table fits height = -round(size * 96 / 72). For example 11 * 96 / 72 = 14.67, which rounds
  // to 15, and 10 gives 13.33, which rounds to 13. Size() must read each size back exactly.
  const Case cases[] = {{8, -11}, {9, -12}, {10, -13}, {11, -15}, {12, -16}, {2, -3}, {72, -96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height);
    EXPECT_EQ(f.Size(), c.size);
  }
}

TEST(FontTest, OnChangeFiresOncePerRealChange) {
  TFont f;
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  // Each of these setters gets the value the font already holds; SetSize(11) matches the current
  // height of -15. None may fire OnChange.
  f.SetName(QStringLiteral("Courier New"));
  f.SetHeight(-15);
  f.SetSize(11);
  f.SetColor(f.Color());
  f.SetStyle(f.Style());
  EXPECT_EQ(changes, 0);
  // Four setters with new values give exactly four notifications, one each.
  f.SetName(QStringLiteral("Liberation Sans"));
  f.SetHeight(-20);
  f.SetColor(clRed);
  f.SetStyle(fsBold | fsItalic);
  EXPECT_EQ(changes, 4);

  TFont g;
  int gChanges = 0;
  g.OnChange = [&] { ++gChanges; };
  // Assign copies several properties at once but fires OnChange only once. A second Assign from an
  // equal font fires nothing, judged by the same equality that SameAs reports.
  g.Assign(f);
  EXPECT_EQ(gChanges, 1);
  EXPECT_TRUE(g.SameAs(f));
  g.Assign(f);
  EXPECT_EQ(gChanges, 1);
}

TEST(FontTest, ToQFontUsesPixelHeightAndStyle) {
  TFont f;
  f.SetStyle(fsBold | fsUnderline);
  const QFont q = f.ToQFont();
  // ToQFont sets a pixel size equal to the negated Height, here 15, not a point size, and maps
  // each style flag to the QFont flag of the same name.
  EXPECT_EQ(q.pixelSize(), 15);
  EXPECT_TRUE(q.bold());
  EXPECT_FALSE(q.italic());
  EXPECT_TRUE(q.underline());
  EXPECT_FALSE(q.strikeOut());
  // Fontconfig stands Liberation Mono in for Courier New: a fixed-pitch face.
  const QFontMetrics fm(q);
  // Equal advances for 'w' and 'i' show that the face Qt actually chose is fixed-pitch.
  EXPECT_EQ(fm.horizontalAdvance(QStringLiteral("w")), fm.horizontalAdvance(QStringLiteral("i")));
}

// Heights at the ends of the int range clamp to TFont::MaxFontPixelSize, so the negation of
// INT32_MIN never reaches QFont. A height of 0 becomes 1 pixel, because QFont ignores a pixel size
// below 1.
TEST(FontTest, ExtremeHeightsAndSizesStayInRange) {
  TFont f;
  f.SetHeight(INT32_MIN);
  EXPECT_EQ(f.ToQFont().pixelSize(), TFont::MaxFontPixelSize);
  f.SetHeight(INT32_MAX);
  EXPECT_EQ(f.ToQFont().pixelSize(), TFont::MaxFontPixelSize);
  f.SetHeight(0);
  EXPECT_EQ(f.ToQFont().pixelSize(), 1);
  // The size-to-height conversion would overflow for INT32_MAX, so it must saturate to the tallest
  // height. INT32_MIN goes the other way, to INT32_MAX.
  f.SetSize(INT32_MAX);
  EXPECT_EQ(f.Height(), -INT32_MAX) << "a size beyond the range gives the tallest height, not a wrapped one";
  f.SetSize(INT32_MIN);
  EXPECT_EQ(f.Height(), INT32_MAX);
}

// QObject::setProperty returns true only for a declared Q_PROPERTY, so these asserts also prove
// that Size, Style and Name are published. Writing Size 9 gives Height -12, as in the table above.
TEST(FontTest, PublishedPropertiesReadAndWriteByName) {
  TFont f;
  ASSERT_TRUE(f.setProperty("Size", 9));
  EXPECT_EQ(f.property("Height").toInt(), -12);
  ASSERT_TRUE(f.setProperty("Style", static_cast<int>(fsItalic)));
  EXPECT_EQ(f.Style(), TFontStyles(fsItalic));
  ASSERT_TRUE(f.setProperty("Name", QStringLiteral("X")));
  EXPECT_EQ(f.Name(), QStringLiteral("X"));
}

// ---- canvas -------------------------------------------------------------------------------------

class CanvasTest : public ::testing::Test {
protected:
  // The image is filled white so that any drawn pixel stands out. The painter lives in a
  // unique_ptr so Finish can end it early, and the canvas paints over the whole image rect.
  void SetUp() override {
    FImage = QImage(40, 30, QImage::Format_RGB32);
    FImage.fill(Qt::white);
    FPainter = std::make_unique<QPainter>(&FImage);
    FCanvas.BeginPaint(FPainter.get(), FImage.rect());
  }
  // The canvas is ended before its painter. The null check lets Finish run more than once, so a
  // test may call it and then also read pixels through At.
  void Finish() {
    if (!FPainter) return;
    FCanvas.EndPaint();
    FPainter->end();
    FPainter.reset();
  }
  // At finishes the paint before reading. Drawing done after the first At no longer reaches the
  // image.
  QColor At(int x, int y) {
    Finish();
    return FImage.pixelColor(x, y);
  }

  QImage FImage;
  std::unique_ptr<QPainter> FPainter;
  TCanvas FCanvas;
};

// QRect(QPoint, QPoint) takes inclusive corners, so this is the 5x5 block from (5,6) to (9,10).
// The pixels checked just left of it, right of it and below it must stay white.
TEST_F(CanvasTest, FillRectCoversExactlyTheRect) {
  FCanvas.SetBrushColor(clRed);
  FCanvas.FillRect(QRect(QPoint(5, 6), QPoint(9, 10)));
  Finish();
  EXPECT_EQ(FImage.pixelColor(5, 6), QColor(Qt::red));
  EXPECT_EQ(FImage.pixelColor(9, 10), QColor(Qt::red));
  EXPECT_EQ(FImage.pixelColor(4, 6), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(10, 10), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(9, 11), QColor(Qt::white));
}

// With bsClear the brush colour is set but nothing is filled.
TEST_F(CanvasTest, ClearBrushFillsNothing) {
  FCanvas.SetBrushColor(clRed);
  FCanvas.SetBrushStyle(bsClear);
  FCanvas.FillRect(QRect(0, 0, 10, 10));
  EXPECT_EQ(At(5, 5), QColor(Qt::white));
}

// FrameRect draws a one-pixel border in the brush colour on the inclusive rect from (2,2) to
// (8,8). The inside (5,5) and the point (9,9) past the corner stay white.
TEST_F(CanvasTest, FrameRectDrawsOnlyTheEdge) {
  FCanvas.SetBrushColor(clBlue);
  FCanvas.FrameRect(QRect(QPoint(2, 2), QPoint(8, 8)));
  Finish();
  EXPECT_EQ(FImage.pixelColor(2, 2), QColor(Qt::blue));
  EXPECT_EQ(FImage.pixelColor(8, 5), QColor(Qt::blue));
  EXPECT_EQ(FImage.pixelColor(5, 8), QColor(Qt::blue));
  EXPECT_EQ(FImage.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(9, 9), QColor(Qt::white));
}

TEST_F(CanvasTest, LineToStopsBeforeTheEndPointAndMovesThePen) {
  FCanvas.SetPenColor(clBlack);
  FCanvas.MoveTo(3, 4);
  FCanvas.LineTo(10, 4);
  EXPECT_EQ(FCanvas.PenPos(), QPoint(10, 4));
  FCanvas.LineTo(10, 9);
  Finish();
  EXPECT_EQ(FImage.pixelColor(3, 4), QColor(Qt::black));
  EXPECT_EQ(FImage.pixelColor(9, 4), QColor(Qt::black));
  EXPECT_EQ(FImage.pixelColor(10, 4), QColor(Qt::black));  // start of the second line
  EXPECT_EQ(FImage.pixelColor(10, 8), QColor(Qt::black));
  EXPECT_EQ(FImage.pixelColor(10, 9), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(2, 4), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(5, 5), QColor(Qt::white));
}

TEST_F(CanvasTest, WidePenCoversItsWidth) {
  FCanvas.SetPenColor(clRed);
  // A 2-pixel pen on the vertical line at x 5 covers columns 5 and 6 but not 4 or 7. It still
  // leaves out the end row 12.
  FCanvas.SetPenWidth(2);
  FCanvas.MoveTo(5, 2);
  FCanvas.LineTo(5, 12);
  Finish();
  EXPECT_EQ(FImage.pixelColor(5, 2), QColor(Qt::red));
  EXPECT_EQ(FImage.pixelColor(6, 11), QColor(Qt::red));
  EXPECT_EQ(FImage.pixelColor(4, 5), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(7, 5), QColor(Qt::white));
  EXPECT_EQ(FImage.pixelColor(5, 12), QColor(Qt::white));
}

TEST_F(CanvasTest, InvertingPenModes) {
  FCanvas.SetBrushColor(RGB(0x10, 0x20, 0x30));
  FCanvas.FillRect(QRect(0, 0, 40, 10));
  // pmNot inverts whatever is under the pen and ignores the pen colour: 0x10, 0x20, 0x30 become
  // 0xEF, 0xDF, 0xCF.
  FCanvas.SetPenMode(pmNot);
  FCanvas.MoveTo(0, 1);
  FCanvas.LineTo(20, 1);
  // pmXor combines the pen colour with the pixels under it. Red 0xFF ^ 0x10 = 0xEF, and green and
  // blue, being XORed with 0, stay as they were.
  FCanvas.SetPenMode(pmXor);
  FCanvas.SetPenColor(RGB(0xFF, 0, 0));
  FCanvas.MoveTo(0, 2);
  FCanvas.LineTo(20, 2);
  Finish();
  EXPECT_EQ(FImage.pixelColor(4, 1), QColor(0xEF, 0xDF, 0xCF));
  EXPECT_EQ(FImage.pixelColor(4, 2), QColor(0xEF, 0x20, 0x30));
  EXPECT_EQ(FImage.pixelColor(4, 3), QColor(0x10, 0x20, 0x30));
}

// The focus rect alternates black and white pixels along its edge and leaves the inside alone.
// Drawing it a second time must turn every pixel back to white. Between the two draws the painter
// is ended, the image is copied, and painter and canvas are started again on the same image.
TEST_F(CanvasTest, FocusRectIsDottedAndUndoesItself) {
  FCanvas.SetBrushColor(clWhite);
  const QRect r(QPoint(3, 3), QPoint(12, 9));
  FCanvas.DrawFocusRect(r);
  FPainter->end();
  const QImage once = FImage.copy();
  FPainter->begin(&FImage);
  FCanvas.BeginPaint(FPainter.get(), FImage.rect());
  FCanvas.DrawFocusRect(r);
  Finish();
  EXPECT_EQ(once.pixelColor(3, 3), QColor(Qt::black));
  EXPECT_EQ(once.pixelColor(4, 3), QColor(Qt::white));
  EXPECT_EQ(once.pixelColor(5, 3), QColor(Qt::black));
  EXPECT_EQ(once.pixelColor(7, 6), QColor(Qt::white));  // inside stays
  for (int y = 0; y < FImage.height(); ++y)
    for (int x = 0; x < FImage.width(); ++x) ASSERT_EQ(FImage.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(CanvasTest, TextRectFillsTheRectAndClipsTheText) {
  FCanvas.Font().SetColor(clBlack);
  FCanvas.SetBrushColor(clYellow);
  FCanvas.SetTextBackground(clAqua);
  // The rect is exactly one "W" wide and one high, so a text of six W's must be clipped to its
  // first glyph.
  const QRect r(0, 0, FCanvas.TextWidth(QStringLiteral("W")), FCanvas.TextHeight(QStringLiteral("W")));
  // The text background (aqua) is set after the brush colour because SetBrushColor resets the text
  // background, as BrushColourResetsTheTextBackground shows. Set the other way round, the rect
  // would be yellow.
  FCanvas.TextRect(r, 0, 0, QStringLiteral("WWWWWW"));
  Finish();
  int dark = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = FImage.pixelColor(x, y);
      if (c != QColor(Qt::cyan)) ++dark;
    }
  EXPECT_GT(dark, 0) << "the glyph is drawn";
  // The bottom-left corner is expected to be background rather than glyph, so it shows that
  // TextRect fills the whole rect and not only the glyph boxes.
  EXPECT_EQ(FImage.pixelColor(r.left(), r.bottom()), QColor(Qt::cyan)) << "background in the text background colour";
  for (int y = 0; y < FImage.height(); ++y)
    for (int x = r.right() + 1; x < FImage.width(); ++x)
      ASSERT_EQ(FImage.pixelColor(x, y), QColor(Qt::white)) << "outside the rect at " << x << "," << y;
}

// SetBrushColor replaces any text background set before it with the brush colour.
TEST_F(CanvasTest, BrushColourResetsTheTextBackground) {
  FCanvas.SetTextBackground(clAqua);
  FCanvas.SetBrushColor(clRed);
  EXPECT_EQ(FCanvas.TextBackground(), clRed);
}

// TCanvas measures text without BeginPaint, using metrics from Font().ToQFont(). Four 'w' are
// exactly four times one 'w' wide, which holds for the fixed-pitch default face. A taller font
// height must give a taller TextHeight.
TEST(CanvasMeasureTest, MeasuringNeedsNoPaint) {
  TCanvas canvas;
  EXPECT_FALSE(canvas.Painting());
  const QFontMetrics fm(canvas.Font().ToQFont());
  EXPECT_EQ(canvas.TextWidth(QStringLiteral("w")), fm.horizontalAdvance(QStringLiteral("w")));
  EXPECT_GT(canvas.TextWidth(QStringLiteral("w")), 0);
  EXPECT_EQ(canvas.TextWidth(QStringLiteral("wwww")), 4 * canvas.TextWidth(QStringLiteral("w")));
  EXPECT_EQ(canvas.TextHeight(QStringLiteral("yY")), fm.height());
  const int before = canvas.TextHeight(QStringLiteral("yY"));
  canvas.Font().SetHeight(-30);
  EXPECT_GT(canvas.TextHeight(QStringLiteral("yY")), before);
  // Drawing outside a paint is ignored.
  canvas.FillRect(QRect(0, 0, 5, 5));
  canvas.TextOut(0, 0, QStringLiteral("x"));
}

}  // namespace
}  // namespace vexa
