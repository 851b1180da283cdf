// Whole pictures of the control: each case sets the control up, renders its viewport and
// compares every pixel with the picture kept in tests/hexeditor/pictures. The pictures were
// taken from the painting the control had before it was split into painters and sped up, so
// a change of the painting code that alters a single pixel shows here.
//
// After an intended change of the picture, run the test with VEXA_WRITE_PICTURES=1 to write
// new pictures, look at them, and commit them with the change.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "EditorFixture.h"
#include "TestSupport.h"
#include "hexeditor/KorHexEditorEx.h"

namespace vexa {
namespace {

struct PictureCase {
  const char* Name;
  bool Focused;
  std::function<void(TKorHexEditorEx*)> Setup;
};

class PaintPictureTest : public test::WindowedEditorTest<TKorHexEditorEx, ::testing::TestWithParam<PictureCase>> {
protected:
  bool FocusAtStart() const override { return GetParam().Focused; }
  void SetUp() override {
    WindowedEditorTest::SetUp();
    if (HasFatalFailure()) return;
    // Colours of our own rather than the style's, so that the pictures follow the painting
    // only; the gutter's 3-D edges, which always take the style's colours, show in one case.
    TKorHColors& c = *E->Colors();
    c.SetBackground(RGB(255, 255, 250));
    c.SetActiveFieldBackground(RGB(225, 245, 255));
    c.SetChangedBackground(RGB(255, 230, 150));
    c.SetChangedText(RGB(160, 0, 0));
    c.SetCursorFrame(RGB(200, 0, 0));
    c.SetNonFocusCursorFrame(RGB(0, 170, 170));
    c.SetOffset(RGB(40, 40, 40));
    c.SetOffsetBackGround(RGB(215, 215, 205));
    c.SetCurrentOffset(RGB(255, 255, 255));
    c.SetCurrentOffsetBackground(RGB(110, 110, 130));
    c.SetOddColumn(RGB(0, 0, 230));
    c.SetEvenColumn(RGB(0, 100, 60));
    c.SetGrid(RGB(150, 190, 150));
    E->Font()->SetColor(RGB(90, 0, 90));
    E->SetDrawGutter3D(false);
    // Every byte value, so that every digit and every character of the tables shows.
    QByteArray bytes(1000, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 256);
    LoadBytes(bytes);
  }

  // The control's own painting: the blinking system caret is hidden for the picture.
  QImage Render() {
    QCoreApplication::processEvents();
    if (QWidget* owner = CaretOwner()) HideCaret(owner);
    const QImage image = RenderOn(Qt::magenta);
    if (QWidget* owner = CaretOwner()) ShowCaret(owner);
    return image;
  }
};

TEST_P(PaintPictureTest, MatchesTheKeptPicture) {
  const PictureCase& c = GetParam();
  c.Setup(E);
  const QImage actual = Render();
  const QString path = QStringLiteral(VEXA_TEST_PICTURES "/%1.png").arg(QLatin1String(c.Name));
  if (qEnvironmentVariableIntValue("VEXA_WRITE_PICTURES") == 1) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(VEXA_TEST_PICTURES)));
    ASSERT_TRUE(actual.save(path)) << path.toStdString();
    return;
  }
  QImage expected;
  ASSERT_TRUE(expected.load(path)) << "missing picture " << path.toStdString();
  expected = expected.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(actual.size(), expected.size());
  int differing = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        if (differing++ == 0) first = QPoint(x, y);
      }
  if (differing > 0) {
    const QString saved = QDir::temp().filePath(QStringLiteral("%1-actual.png").arg(QLatin1String(c.Name)));
    actual.save(saved);
    ADD_FAILURE() << differing << " pixels differ, the first at (" << first.x() << ", " << first.y()
                  << "); the picture taken is " << saved.toStdString();
  }
}

const PictureCase kCases[] = {
    {"plain", false, [](TKorHexEditorEx*) {}},
    {"gutter_3d_style_colours", false,
     [](TKorHexEditorEx* e) {
       e->SetDrawGutter3D(true);
       e->SetShowRuler(true);
       e->SetColors(std::make_unique<TKorHColors>().get());
     }},
    {"focused_hex", true, [](TKorHexEditorEx* e) { e->MoveColRow(9, 3, true, true); }},
    {"focused_char_focus_frame", true,
     [](TKorHexEditorEx* e) {
       e->SetFocusFrame(true);
       e->MoveCaretToPos(37, true);
     }},
    {"selection_focused", true, [](TKorHexEditorEx* e) { e->SetSelection(20, 61); }},
    {"selection_gray_unfocused", false,
     [](TKorHexEditorEx* e) {
       e->SetGraySelectionIfNotFocused(true);
       e->SetSelection(70, 33);
     }},
    {"selection_hidden_unfocused", false,
     [](TKorHexEditorEx* e) {
       e->SetHideSelection(true);
       e->SetSelection(20, 61);
     }},
    {"changed_bytes", true,
     [](TKorHexEditorEx* e) {
       for (int p : {3, 4, 17, 40, 41, 42, 100}) e->SetByteChanged(p, true);
       e->SetSelection(40, 47);
     }},
    {"grid_lines_ruler", true,
     [](TKorHexEditorEx* e) {
       e->SetDrawGridLines(true);
       e->SetShowRuler(true);
       e->MoveCaretToPos(50, false);
     }},
    {"grid_lines_flat_gutter", false,
     [](TKorHexEditorEx* e) {
       e->SetDrawGridLines(true);
       e->SetShowRuler(true);
     }},
    {"ruler_units_blocks", true,
     [](TKorHexEditorEx* e) {
       e->SetShowRuler(true);
       e->SetBytesPerUnit(4);
       e->SetBytesPerBlock(8);
       e->SetBytesPerColumn(4);
       e->SetRulerNumberBase(10);
       e->SetSelection(8, 23);
     }},
    {"unicode", true,
     [](TKorHexEditorEx* e) {
       e->SetUnicodeChars(true);
       e->SetShowRuler(true);
       e->MoveCaretToPos(34, true);
     }},
    {"unicode_big_endian_selection", false,
     [](TKorHexEditorEx* e) {
       e->SetUnicodeChars(true);
       e->SetUnicodeBigEndian(true);
       e->SetSelection(10, 29);
     }},
    {"translation_dos", false, [](TKorHexEditorEx* e) { e->SetTranslation(tkDos8); }},
    {"translation_mac_masked", true,
     [](TKorHexEditorEx* e) {
       e->SetTranslation(tkMac);
       e->SetMaskChar('~');
     }},
    {"lower_case_swapped_nibbles", true,
     [](TKorHexEditorEx* e) {
       e->SetHexLowerCase(true);
       e->SetSwapNibbles(true);
       e->SetBytesPerRow(20);
     }},
    {"insert_mode_append_point", true,
     [](TKorHexEditorEx* e) {
       e->SetInsertMode(true);
       e->SetTopRow(e->RowCount() - 5);
       e->MoveCaretToPos(e->DataSize(), false);
     }},
    {"scrolled_sideways", false,
     [](TKorHexEditorEx* e) {
       e->SetBytesPerRow(48);
       e->SetTopRow(10);
       e->SetLeftCol(20);
     }},
    {"bookmarks_and_drop_marker", false,
     [](TKorHexEditorEx* e) {
       e->SetBookmark(1, 17, false);
       e->SetBookmark(2, 20, true);
       e->SetBookmark(9, 64, false);
       int c, r;
       e->GetCellAtPos(36, true, c, r);
       e->SetDropMarker(true, c, r);
     }},
    {"position_shown_unfocused", false,
     [](TKorHexEditorEx* e) {
       e->SetShowPositionIfNotFocused(true);
       e->MoveColRow(11, 4, true, true);
     }},
    {"offset_format_gutter", true,
     [](TKorHexEditorEx* e) {
       e->SetOffsetFormat(QStringLiteral("0!8:o|"));
       e->SetBytesPerRow(8);
       e->Font()->SetSize(14);
     }},
};

std::string CaseName(const ::testing::TestParamInfo<PictureCase>& info) { return info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Pictures, PaintPictureTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace vexa
