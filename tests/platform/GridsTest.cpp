/*
 * Tests TGridAxis and TCustomGrid. The axis tests check TGridAxis alone: it stores a size only for
 * cells that differ from the default, sums sizes plus line widths into 64-bit spans, and finds
 * cells from pixel offsets. The grid tests use TestGrid, a subclass that records each call to its
 * overridden hooks and can throw from any of them. It sits in a shown, active window that GridTest
 * builds, together with a zero-height focusable widget that Tab and focus can move to. Expected
 * values come from the grid's own CellRect, MouseCoord, VisibleRowCount and MaxTopRow, so the
 * checks hold at any viewport size. TearDown fails the test if any exception reached the display
 * without being taken.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStyleHints>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"
#include "platform/Grids.h"
#include "platform/SysUtils.h"

namespace vexa {
namespace {

// ---- the sparse axis ----------------------------------------------------------------------------

TEST(GridAxisTest, SpansAndLookupsWithHiddenAndWideCells) {
  // Each cell's extent is its size plus the line width of 1, except a hidden cell, which gets no
  // line and has extent 0.
  TGridAxis a;
  a.SetCount(10);
  a.SetDefaultSize(10);
  a.SetLineWidth(1);
  a.SetSize(2, 0);   // hidden
  a.SetSize(4, 30);  // wide
  // Extents: 11 11 0 11 31 11 11 11 11 11
  EXPECT_EQ(a.Extent(2), 0);
  EXPECT_EQ(a.Extent(4), 31);
  // Only the hidden cell and the wide cell differ from the default, so only those two sizes are
  // stored.
  EXPECT_EQ(a.StoredSizes(), 2);

  struct SpanCase {
    int from, to;
    int64_t span;
  };
  // Span(from, to) adds up the extents of cells [from, to). For 0..5 that is 11 + 11 + 0 + 11 + 31
  // = 64, for 3..10 it is 11 + 31 + 5 * 11 = 97, and a reversed range gives 0.
  for (const SpanCase& c : {SpanCase{0, 0, 0}, {0, 1, 11}, {0, 3, 22}, {2, 3, 0}, {0, 5, 64}, {3, 10, 97}, {5, 3, 0}}) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
    EXPECT_EQ(a.Span(c.from, c.to), c.span);
  }

  struct AtCase {
    int from;
    int64_t px;
    int cell;
  };
  // CellAt takes a pixel offset measured from the start of cell `from`. Cell 1 covers pixels
  // 11..21. Pixel 22 passes over hidden cell 2 and lands on cell 3, and cell 4 covers 33..63. The
  // whole axis spans 119 pixels, so 118 is the last pixel inside it, and both 119 and -1 give -1.
  for (const AtCase& c : {AtCase{0, 0, 0},
                          {0, 10, 0},
                          {0, 11, 1},
                          {0, 21, 1},
                          {0, 22, 3},
                          {0, 33, 4},
                          {0, 63, 4},
                          {0, 64, 5},
                          {0, 118, 9},
                          {0, 119, -1},
                          {0, -1, -1},
                          {3, 0, 3},
                          {3, 11, 4}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " px " << c.px);
    EXPECT_EQ(a.CellAt(c.from, a.Count(), c.px), c.cell);
  }
  // With the end at cell 2 only 22 pixels exist, so pixel 22 lies past the range even though cell
  // 3 would follow it.
  EXPECT_EQ(a.CellAt(0, 2, 22), -1) << "the range bound is honoured";

  // Cells [0, c] fitting into a room.
  EXPECT_EQ(a.LastFitting(0, 10, 10), -1);
  // LastFitting gives the last cell c for which cells [from, c] fit the room, or -1 when even the
  // first cell does not fit (11 > 10). A room of 63 holds cells 0..3 (33 pixels), since cell 4
  // would reach 64.
  EXPECT_EQ(a.LastFitting(0, 10, 11), 0);
  EXPECT_EQ(a.LastFitting(0, 10, 22), 2) << "a hidden cell after a fitting one fits too";
  EXPECT_EQ(a.LastFitting(0, 10, 63), 3);
  EXPECT_EQ(a.LastFitting(0, 10, 1000), 9);

  // First start that shows the end of the range within the room.
  EXPECT_EQ(a.FirstFittingStart(0, 10, 55), 5);
  // FirstFittingStart gives the smallest start whose span up to `end` fits the room. Cells 5..9
  // take 55 pixels, so a room of 54 must start one cell later.
  EXPECT_EQ(a.FirstFittingStart(0, 10, 54), 6);
  EXPECT_EQ(a.FirstFittingStart(0, 5, 31), 4);
  // With the end at cell 5, cell 4 alone takes 31 pixels, which is more than the room of 20, yet 4
  // is still the answer: the view always shows at least the last cell.
  EXPECT_EQ(a.FirstFittingStart(0, 5, 20), 4) << "a cell larger than the room still starts the view";
  EXPECT_EQ(a.FirstFittingStart(0, 10, 1000), 0);
}

TEST(GridAxisTest, DefaultSizeAndCountChangesDropIndividualSizes) {
  // SetSize stores only sizes that differ from the default, so setting cell 11 to the default 5
  // stores nothing.
  TGridAxis a;
  a.SetCount(100);
  a.SetDefaultSize(5);
  a.SetSize(10, 7);
  a.SetSize(90, 9);
  a.SetSize(11, 5);  // equal to the default: not stored
  EXPECT_EQ(a.StoredSizes(), 2);
  // Shrinking the count to 50 drops the stored size of cell 90 and keeps cell 10's.
  a.SetCount(50);
  EXPECT_EQ(a.StoredSizes(), 1);
  // The line width is 0 here, so 50 cells of 5 plus the 2 extra pixels of cell 10 (7 instead of 5)
  // give 252.
  EXPECT_EQ(a.Span(0, 50), 50 * 5 + 2);
  a.SetCount(100);
  EXPECT_EQ(a.Size(90), 5) << "a dropped size does not come back";
  // Any change of the default size discards every stored size, and those cells then read the new
  // default.
  a.SetDefaultSize(6);
  EXPECT_EQ(a.StoredSizes(), 0);
  EXPECT_EQ(a.Size(10), 6);
}

TEST(GridAxisTest, HundredMillionCellsNeedNoStorage) {
  // Only the two individual sizes are stored, however many cells there are. Span returns int64_t.
  TGridAxis a;
  a.SetCount(100'000'000);
  a.SetDefaultSize(17);
  a.SetSize(0, 20);
  a.SetSize(1, 0);
  // Of the 100 million cells, 99,999,998 have the default 17, cell 0 has 20 and cell 1 is hidden.
  EXPECT_EQ(a.Span(0, a.Count()), int64_t{99'999'998} * 17 + 20);
  EXPECT_EQ(a.CellAt(0, a.Count(), a.Span(0, a.Count()) - 1), 99'999'999);
  // A room of 17 * 30 pixels holds exactly the last 30 cells, so the start is the count minus 30.
  EXPECT_EQ(a.FirstFittingStart(2, a.Count(), 17 * 30), 100'000'000 - 30);
  EXPECT_EQ(a.StoredSizes(), 2);
}

// ---- a grid on screen ------------------------------------------------------------------------------

class TestGrid : public TCustomGrid {
public:
  using TCustomGrid::Canvas;
  using TCustomGrid::TimerScroll;

  // SelectCell returns this hook's answer and accepts every cell while it is unset.
  std::function<bool(int, int)> Accept;
  // Each cell that SelectCell was asked about, in order, including ones it refused.
  std::vector<TGridCoord> Asked;
  int TopLeftChanges = 0;
  std::vector<std::pair<uint16_t, TShiftState>> Keys;
  std::vector<uint8_t> Chars;
  std::vector<TMessage> Messages;
  // For each SelectCell call, whether IsKeyDown reported Shift and IsMouseButtonDown reported the
  // left button at that moment.
  std::vector<std::pair<bool, bool>> ShiftAndLeftDuringSelect;
  int Enters = 0, Exits = 0, Paints = 0, Resizes = 0;
  // The UpdateRect seen by the last Paint, recorded before any throw.
  QRect LastUpdateRect;
  bool ShiftSeenInKeyDown = false;
  // Entry points that throw when set.
  bool ThrowInKeyDown = false, ThrowInPaint = false, ThrowInMouseDown = false, ThrowInWndProc = false,
       ThrowInSelectCell = false;
  // When set, WndProc adds DLGC_WANTTAB to the grid's WM_GETDLGCODE reply, so Tab reaches KeyDown
  // and does not move the focus.
  bool WantTabs = false;

protected:
  // The throw comes before the call is recorded, so a failing SelectCell leaves Asked unchanged.
  bool SelectCell(int ACol, int ARow) override {
    if (ThrowInSelectCell) throw std::runtime_error("select failed");
    Asked.push_back({ACol, ARow});
    ShiftAndLeftDuringSelect.push_back({IsKeyDown(VK_SHIFT), IsMouseButtonDown(mbLeft)});
    return Accept ? Accept(ACol, ARow) : true;
  }
  void TopLeftChanged() override {
    ++TopLeftChanges;
    TCustomGrid::TopLeftChanged();
  }
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (ThrowInKeyDown) throw Exception(QStringLiteral("key failed"));
    Keys.push_back({Key, Shift});
    ShiftSeenInKeyDown = IsKeyDown(VK_SHIFT);
    TCustomGrid::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    Chars.push_back(static_cast<uint8_t>(Key));
    TCustomGrid::KeyPress(Key);
  }
  void Paint() override {
    ++Paints;
    LastUpdateRect = UpdateRect();
    if (ThrowInPaint) throw Exception(QStringLiteral("paint failed"));
    TCustomGrid::Paint();
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (ThrowInMouseDown) throw std::runtime_error("mouse failed");
    TCustomGrid::MouseDown(Button, Shift, X, Y);
  }
  void WndProc(TMessage& Message) override {
    // Message numbers from 0xB000 up are kept for the test: they are recorded or thrown on here
    // and never reach the base WndProc.
    if (Message.Msg >= 0xB000) {
      if (ThrowInWndProc) throw Exception(QStringLiteral("message failed"));
      Messages.push_back(Message);
      return;
    }
    TCustomGrid::WndProc(Message);
    // The base answer for WM_GETDLGCODE is computed first, and the flag is ORed into it
    // afterwards.
    if (Message.Msg == WM_GETDLGCODE && WantTabs) Message.Result |= DLGC_WANTTAB;
  }
  void DoEnter() override {
    ++Enters;
    TCustomGrid::DoEnter();
  }
  void DoExit() override {
    ++Exits;
    TCustomGrid::DoExit();
  }
  // Counts the call and does not call the base Resize.
  void Resize() override { ++Resizes; }
};

// A shown, active window holding a grid (and a second focusable widget for Tab tests).
class GridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Exceptions left from earlier tests are taken and discarded, so TearDown's check sees only
    // this test's.
    test::TakeShownExceptions();
    FWindow = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(FWindow.get());
    // No margins and no spacing, so the grid's viewport starts at the window's origin.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    G = new TestGrid;
    G->setFrameShape(QFrame::NoFrame);
    layout->addWidget(G);
    FOther = new QWidget;
    FOther->setFocusPolicy(Qt::StrongFocus);
    // FOther can take focus but takes no height, so the grid gets the whole window.
    FOther->setFixedHeight(0);
    layout->addWidget(FOther);
    // Without scroll bars the viewport size depends only on the layout. Tests that need scroll
    // bars turn them on themselves.
    G->SetScrollBars(ssNone);
    FWindow->resize(400, 300);
    FWindow->show();
    // Focus and key events need an exposed, active window. The processEvents call after setFocus
    // delivers the focus change before the test starts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    QApplication::setActiveWindow(FWindow.get());
    G->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The grid is a child of the window, so it is destroyed here and G dangles afterwards. Any
    // exception that reached the display and was not taken fails the test at this point.
    FWindow.reset();
    EXPECT_TRUE(test::TakeShownExceptions().isEmpty());
  }
  QWidget* VP() const { return G->viewport(); }
  // Sets an even layout: cols x rows cells of w x h, with fixed counts.
  void Layout(int cols, int rows, int w, int h, int fixedCols, int fixedRows, TGridOptions options = {}) {
    G->SetOptions(options);
    G->SetColCount(cols);
    G->SetRowCount(rows);
    G->SetFixedCols(fixedCols);
    G->SetFixedRows(fixedRows);
    G->SetDefaultColWidth(w);
    G->SetDefaultRowHeight(h);
  }
  // Centre of a cell's on-screen rect. It is only meaningful while the cell is visible.
  QPoint Center(int c, int r) const { return G->CellRect(c, r).center(); }

  std::unique_ptr<QWidget> FWindow;
  TestGrid* G = nullptr;
  QWidget* FOther = nullptr;
};

// ---- geometry ----

struct GeometryCase {
  const char* name;
  TGridOptions options;
  // The first scrolled column and the first scrolled row that the case scrolls to.
  int leftCol, topRow;
};

class GridGeometryTest : public GridTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GridGeometryTest, CellRectAndMouseCoordAgree) {
  const GeometryCase& p = GetParam();
  Layout(24, 60, 20, 10, 2, 2, p.options);
  G->SetColWidths(0, 35);
  G->SetColWidths(1, 6);
  G->SetColWidths(4, 0);  // hidden scrolled column
  G->SetColWidths(6, 41);
  G->SetRowHeights(0, 0);  // hidden fixed row
  G->SetRowHeights(1, 13);
  G->SetRowHeights(5, 0);  // hidden scrolled row
  G->SetRowHeights(7, 25);
  G->SetLeftCol(p.leftCol);
  G->SetTopRow(p.topRow);
  ASSERT_EQ(G->LeftCol(), p.leftCol);
  ASSERT_EQ(G->TopRow(), p.topRow);
  // With either vertical line option set, a 1-pixel line follows each cell. The cases set both
  // options or neither.
  const int line = p.options & (goVertLine | goFixedVertLine) ? 1 : 0;

  int shown = 0;
  for (int r = 0; r < G->RowCount(); ++r) {
    for (int c = 0; c < G->ColCount(); ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
      const QRect rect = G->CellRect(c, r);
      // Non-fixed cells before LeftCol or TopRow are scrolled out and must have an empty rect.
      const bool scrolledOut = (c >= 2 && c < G->LeftCol()) || (r >= 2 && r < G->TopRow());
      const bool hidden = c == 4 || r == 0 || r == 5;
      if (scrolledOut || hidden) {
        EXPECT_TRUE(rect.isEmpty());
        continue;
      }
      // An empty rect for a cell that is neither scrolled out nor hidden means the cell lies past
      // the viewport, so it is skipped rather than failed.
      if (rect.isEmpty()) continue;  // beyond the client area
      ++shown;
      // CellRect leaves out the grid line: its width and height equal the cell's stored size.
      EXPECT_EQ(rect.width(), G->ColWidths(c));
      EXPECT_EQ(rect.height(), G->RowHeights(r));
      for (QPoint pt : {rect.topLeft(), rect.bottomRight(), rect.center()}) {
        // Points of a partly visible cell that fall outside the viewport cannot be hit, so they
        // are skipped.
        if (pt.x() >= VP()->width() || pt.y() >= VP()->height()) continue;
        EXPECT_EQ(G->MouseCoord(pt.x(), pt.y()), (TGridCoord{c, r})) << pt.x() << "," << pt.y();
      }
      // Neighbouring cells follow without gaps or overlap.
      const QRect right = G->CellRect(c + 1, r);
      // Each cell must start 1 + line pixels after its neighbour's right edge. The step from the
      // last fixed column is skipped, since the next column on screen there is LeftCol, not c + 1.
      if (c + 1 < G->ColCount() && !right.isEmpty() && c + 1 != G->FixedCols()) {
        EXPECT_EQ(right.left(), rect.right() + 1 + line);
      }
    }
  }
  // Guards against the loop passing because it checked almost no cells.
  EXPECT_GT(shown, 20);
  // The first scrolled column starts right after the fixed ones.
  EXPECT_EQ(G->CellRect(G->LeftCol(), 2 < G->TopRow() ? G->TopRow() : 2).left(), 35 + 6 + 2 * line);
  // Outside every cell.
  EXPECT_EQ(G->MouseCoord(-1, 5), (TGridCoord{-1, -1}));
  // The viewport height is one pixel below the last row.
  EXPECT_EQ(G->MouseCoord(5, VP()->height()), (TGridCoord{-1, -1}));
  // With only 3 columns (35 + 6 + 20 pixels plus lines) the right edge of the viewport lies past
  // every column.
  G->SetColCount(3);
  EXPECT_EQ(G->MouseCoord(VP()->width() - 1, 20), (TGridCoord{-1, -1})) << "right of the last column";
}

// The scrolled cases start at column 5 and row 6, so hidden column 4 and hidden row 5 are also
// scrolled out.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GridGeometryTest,
    ::testing::Values(
        GeometryCase{"NoLines", TGridOptions(goThumbTracking), 2, 2},
        GeometryCase{"Lines", TGridOptions(goVertLine) | goHorzLine | goFixedVertLine | goFixedHorzLine, 2, 2},
        GeometryCase{"ScrolledNoLines", TGridOptions(goThumbTracking), 5, 6},
        GeometryCase{"ScrolledLines", TGridOptions(goVertLine) | goHorzLine | goFixedVertLine | goFixedHorzLine, 5, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, DrawInfoDescribesTheVisibleExtent) {
  Layout(6, 100, 50, 10, 1, 2);
  G->SetRowHeights(0, 14);
  G->SetRowHeights(1, 0);
  TGridDrawInfo di;
  G->CalcDrawInfo(di);
  // One fixed column of 50 pixels ends the fixed area at x 50. No lines are set, so no line pixels
  // are added.
  EXPECT_EQ(di.Horz.FixedBoundary, 50);
  EXPECT_EQ(di.Horz.GridExtent, VP()->width());
  // GridBoundary is the right edge of the last column, 6 * 50 = 300, or the viewport edge if that
  // comes first.
  EXPECT_EQ(di.Horz.GridBoundary, std::min(VP()->width(), 300)) << "six columns of 50";
  // Row 0 is 14 pixels and row 1 is hidden, so the fixed area ends at 14 and the first scrolled
  // row is 2.
  EXPECT_EQ(di.Vert.FixedBoundary, 14);
  EXPECT_EQ(di.Vert.FirstGridCell, 2);
  EXPECT_EQ(di.Vert.GridBoundary, VP()->height());
  // Only rows that fit completely count. With a 300-pixel viewport, for example, (300 - 14) / 10
  // gives 28, so rows 2..29 are fully visible and end at pixel 294.
  const int fullRows = (VP()->height() - 14) / 10;
  EXPECT_EQ(di.Vert.LastFullVisibleCell, 2 + fullRows - 1);
  EXPECT_EQ(di.Vert.FullVisBoundary, 14 + fullRows * 10);
  EXPECT_EQ(G->VisibleRowCount(), fullRows);
  // Columns 1 to 5 fit, so five columns count as visible.
  EXPECT_EQ(G->VisibleColCount(), 5);
  // BoxRect spans fixed and scrolled cells and is clipped to the client area.
  EXPECT_EQ(G->BoxRect(0, 0, 2, 2), QRect(0, 0, 150, 24));
  // BoxRect(0, 0, 2, 2) covers columns 0..2 (150 pixels) and rows 0..2 (14 + 0 + 10 = 24 pixels).
  // The second box starts at column 3 (x 150) and row 2 (y 14) and is cut off at the bottom of the
  // viewport.
  EXPECT_EQ(G->BoxRect(3, 2, 5, 99), QRect(150, 14, 150, VP()->height() - 14));
  G->SetTopRow(10);
  EXPECT_TRUE(G->BoxRect(0, 2, 5, 9).isEmpty()) << "rows scrolled out";
}

// ---- the current cell ----

TEST_F(GridTest, SelectCellRefusesOrRedirects) {
  Layout(10, 50, 20, 10, 2, 2);
  // The third argument moves the anchor with the cell and the fourth scrolls the cell into view,
  // as AnchorFollowsOnlyWhenAsked and ShowScrollsTheCellIntoViewMinimally show.
  G->MoveColRow(3, 4, true, true);
  ASSERT_EQ(G->Col(), 3);
  G->Accept = [](int c, int) { return c != 7; };
  G->MoveColRow(7, 9, true, true);
  EXPECT_EQ(G->Col(), 3);
  EXPECT_EQ(G->Row(), 4);
  EXPECT_EQ(G->Asked.back(), (TGridCoord{7, 9}));
  // A hook that moves the cell elsewhere and refuses the original target.
  G->Accept = [this](int c, int r) {
    // SelectCell calls MoveColRow again for column 6 and then refuses column 7. The nested move
    // stands, so the cell ends at (6, 9).
    if (c == 7) {
      G->MoveColRow(6, r, true, true);
      return false;
    }
    return true;
  };
  G->MoveColRow(7, 9, true, true);
  EXPECT_EQ(G->Col(), 6);
  EXPECT_EQ(G->Row(), 9);
  // Out of the grid: raises and asks nobody.
  const size_t asked = G->Asked.size();
  // Targets outside the grid throw Exception before SelectCell is asked about them.
  EXPECT_THROW(G->MoveColRow(10, 0, true, true), Exception);
  EXPECT_THROW(G->MoveColRow(0, -1, true, true), Exception);
  EXPECT_EQ(G->Asked.size(), asked);
}

TEST_F(GridTest, AnchorFollowsOnlyWhenAsked) {
  Layout(10, 50, 20, 10, 1, 1, goRangeSelect);
  // With goRangeSelect, a move whose third argument is false keeps the anchor at (2,2). Selection
  // is then the rectangle from the anchor to the current cell.
  G->MoveColRow(2, 2, true, false);
  G->MoveColRow(5, 6, false, false);
  EXPECT_EQ(G->Anchor(), (TGridCoord{2, 2}));
  EXPECT_EQ(G->Selection(), (TGridRect{2, 2, 5, 6}));
  G->SetOptions({});
  G->MoveColRow(4, 4, false, false);
  EXPECT_EQ(G->Anchor(), (TGridCoord{4, 4})) << "without range selection the anchor always follows";
}

TEST_F(GridTest, ShowScrollsTheCellIntoViewMinimally) {
  Layout(40, 200, 30, 10, 2, 2);
  // Row and column targets below are computed from what is actually visible, so they hold at any
  // window size.
  const int rows = G->VisibleRowCount();
  const int cols = G->VisibleColCount();
  ASSERT_GT(rows, 3);
  ASSERT_GT(cols, 3);
  // Row 2 + rows - 1 is the last fully visible row, so moving there does not scroll.
  G->MoveColRow(2, 2 + rows - 1, true, true);
  EXPECT_EQ(G->TopRow(), 2) << "already fully visible";
  G->MoveColRow(2, 2 + rows, true, true);
  EXPECT_EQ(G->TopRow(), 3) << "one row down";
  // Scrolling down moves the target only as far as the bottom: TopRow becomes 150 - rows + 1. The
  // next check confirms in pixels that row 150 ends exactly where the last full row does.
  G->MoveColRow(2, 150, true, true);
  EXPECT_EQ(G->TopRow(), 150 - rows + 1) << "the cell becomes the last fully visible row";
  EXPECT_EQ(G->CellRect(2, 150).bottom(), G->CellRect(2, 150 - rows + 1).top() + rows * 10 - 1);
  // When the target is above the view it becomes the top row.
  G->MoveColRow(2, 100, true, true);
  EXPECT_EQ(G->TopRow(), 100) << "up: the cell becomes the top row";
  G->MoveColRow(30, 100, true, true);
  EXPECT_EQ(G->LeftCol(), 30 - cols + 1);
  G->MoveColRow(2, 100, true, true);
  EXPECT_EQ(G->LeftCol(), 2);
  const int changes = G->TopLeftChanges;
  // With Show false the cell moves to row 199 without scrolling and without a TopLeftChanged call.
  G->MoveColRow(2, 199, true, false);
  EXPECT_EQ(G->TopRow(), 100) << "Show false does not scroll";
  EXPECT_EQ(G->TopLeftChanges, changes);
}

TEST_F(GridTest, CountChangesKeepTheCurrentCellInside) {
  Layout(10, 50, 20, 10, 2, 2);
  G->MoveColRow(9, 40, true, true);
  // Shrinking the counts pulls the current cell in to the last row and last column that remain,
  // and keeps TopRow within MaxTopRow.
  G->SetRowCount(20);
  G->SetColCount(5);
  EXPECT_EQ(G->Row(), 19);
  EXPECT_EQ(G->Col(), 4);
  EXPECT_LE(G->TopRow(), G->MaxTopRow());
  // An invalid fixed count throws and leaves the old value in place, as the check on FixedRows
  // shows.
  EXPECT_THROW(G->SetFixedRows(20), Exception);
  EXPECT_THROW(G->SetFixedCols(-1), Exception);
  EXPECT_EQ(G->FixedRows(), 2);
  // Column 5 and row 20 no longer exist. Both the setter and the getter throw for them.
  EXPECT_THROW(G->SetColWidths(5, 10), Exception);
  EXPECT_THROW(G->RowHeights(20), Exception);
}

// ---- scrolling ----

TEST_F(GridTest, ScrollBarScrollsByWholeRows) {
  // The bar works in rows, not pixels. Its value is TopRow minus the two fixed rows, so the range
  // runs from 0 to MaxTopRow - 2. processEvents lets the bar finish setting itself up after
  // Layout.
  G->SetScrollBars(ssBoth);
  Layout(5, 1000, 30, 10, 1, 2, goThumbTracking);
  QCoreApplication::processEvents();
  QScrollBar* vb = G->verticalScrollBar();
  EXPECT_EQ(vb->minimum(), 0);
  EXPECT_EQ(vb->maximum(), G->MaxTopRow() - 2);
  // MaxTopRow leaves exactly one full page below it: 1000 rows minus the visible ones.
  EXPECT_EQ(G->MaxTopRow(), 1000 - G->VisibleRowCount());
  EXPECT_EQ(vb->pageStep(), G->VisibleRowCount());
  const int changes = G->TopLeftChanges;
  // Value 37 plus the 2 fixed rows gives TopRow 39, with exactly one TopLeftChanged call.
  vb->setValue(37);
  EXPECT_EQ(G->TopRow(), 39);
  EXPECT_EQ(G->TopLeftChanges, changes + 1);
  vb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(G->TopRow(), 40);
  vb->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(G->TopRow(), 40 + G->VisibleRowCount());
  vb->setValue(vb->maximum());
  EXPECT_EQ(G->TopRow(), G->MaxTopRow());
  // Scrolling from the code moves the bar.
  G->SetTopRow(500);
  // Scrolling from code also moves the bar: 500 minus the 2 fixed rows gives 498.
  EXPECT_EQ(vb->value(), 498);
}

TEST_F(GridTest, ThumbTrackingDecidesWhenDraggingScrolls) {
  G->SetScrollBars(ssBoth);
  for (bool tracking : {true, false}) {
    SCOPED_TRACE(tracking);
    // Layout runs again on each pass and only the options change. With one fixed row, slider
    // position 100 means TopRow 101.
    Layout(5, 1000, 30, 10, 1, 1, tracking ? TGridOptions(goThumbTracking) : TGridOptions());
    G->SetTopRow(1);
    QScrollBar* vb = G->verticalScrollBar();
    vb->setSliderDown(true);
    vb->setSliderPosition(100);
    // With goThumbTracking the grid scrolls while the thumb is dragged. Without it, the grid
    // scrolls only when the slider is released.
    EXPECT_EQ(G->TopRow(), tracking ? 101 : 1);
    vb->setSliderDown(false);
    EXPECT_EQ(G->TopRow(), 101);
  }
}

TEST_F(GridTest, WheelScrollsByWholeRowsPerNotch) {
  Layout(5, 1000, 30, 10, 1, 2);
  // A notch is 120 delta units and scrolls wheelScrollLines rows, whatever that setting is.
  const int lines = QApplication::wheelScrollLines();
  auto wheel = [&](int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(20, 20), QPointF(VP()->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, delta), Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(VP(), &e);
  };
  wheel(-120);
  EXPECT_EQ(G->TopRow(), 2 + lines);
  // Smaller deltas add up, so two halves of a notch give one notch's scroll.
  wheel(-60);
  EXPECT_EQ(G->TopRow(), 2 + lines) << "half a notch waits for the other half";
  wheel(-60);
  EXPECT_EQ(G->TopRow(), 2 + 2 * lines);
  // With Ctrl held, 240 units still scroll by two notches' worth of rows and nothing else.
  wheel(-240, Qt::ControlModifier);
  EXPECT_EQ(G->TopRow(), 2 + 4 * lines) << "modified wheel scrolls the same";
  wheel(120);
  wheel(120);
  wheel(120);
  wheel(120);
  wheel(120);
  // Five notches up scroll back at least as far as the four down did, and TopRow stops at 2, the
  // first scrolled row.
  EXPECT_EQ(G->TopRow(), 2) << "stops at the first scrolled row";
  EXPECT_EQ(G->Row(), G->FixedRows()) << "the current cell does not move";
}

TEST_F(GridTest, HundredMillionRows) {
  G->SetScrollBars(ssBoth);
  Layout(20, 3, 20, 17, 2, 2, goThumbTracking);
  constexpr int kRows = 100'000'000;
  // Raising the count from 3 to 100 million stores no sizes, as the next check shows.
  G->SetRowCount(kRows);
  QCoreApplication::processEvents();
  const int visible = G->VisibleRowCount();
  ASSERT_GT(visible, 5);
  EXPECT_EQ(G->Rows().StoredSizes(), 0);
  // Moving to the last row puts it at the bottom of the view, and its rect and MouseCoord must
  // agree there.
  G->MoveColRow(5, kRows - 1, true, true);
  EXPECT_EQ(G->Row(), kRows - 1);
  EXPECT_EQ(G->TopRow(), kRows - visible);
  const QRect last = G->CellRect(5, kRows - 1);
  ASSERT_FALSE(last.isEmpty());
  EXPECT_LE(last.bottom(), VP()->height() - 1);
  EXPECT_EQ(G->MouseCoord(last.center().x(), last.center().y()), (TGridCoord{5, kRows - 1}));
  QScrollBar* vb = G->verticalScrollBar();
  // Bar values stay in int: the maximum is the count minus the visible rows minus the two fixed
  // rows.
  EXPECT_EQ(vb->maximum(), kRows - visible - 2);
  EXPECT_EQ(vb->value(), vb->maximum());
  G->SetTopRow(2);
  vb->setValue(vb->maximum());
  EXPECT_EQ(G->TopRow(), kRows - visible);
  // SetTopRow past the end is clamped to the last full page.
  G->SetTopRow(kRows + 5);
  EXPECT_EQ(G->TopRow(), kRows - visible) << "no scrolling past the last full page";
  G->MoveColRow(5, 2, true, true);
  EXPECT_EQ(G->TopRow(), 2);
}

// ---- mouse ----

TEST_F(GridTest, DragMovesTheCurrentCellThroughSelectCell) {
  // A press selects the cell through SelectCell while the left button is reported down. It also
  // enters gsSelecting and starts autoscroll. Later moves update the current cell but leave the
  // anchor at the press point.
  Layout(10, 100, 30, 12, 1, 1, goRangeSelect);
  QTest::mousePress(VP(), Qt::LeftButton, Qt::NoModifier, Center(2, 3));
  EXPECT_EQ(G->Col(), 2);
  EXPECT_EQ(G->Row(), 3);
  EXPECT_EQ(G->GridState(), gsSelecting);
  EXPECT_TRUE(G->AutoScrollActive());
  EXPECT_TRUE(G->ShiftAndLeftDuringSelect.back().second) << "the left button is down during the cell check";
  QTest::mouseMove(VP(), Center(4, 6));
  EXPECT_EQ(G->Col(), 4);
  EXPECT_EQ(G->Row(), 6);
  EXPECT_EQ(G->Anchor(), (TGridCoord{2, 3}));
  G->Accept = [](int c, int) { return c != 5; };
  // A cell that SelectCell refuses during a drag is skipped, and the current cell stays where it
  // was.
  QTest::mouseMove(VP(), Center(5, 7));
  EXPECT_EQ(G->Col(), 4) << "refused by SelectCell";
  // The release point goes through the same selection as a move before the state returns to
  // gsNormal and autoscroll stops.
  QTest::mouseRelease(VP(), Qt::LeftButton, Qt::NoModifier, Center(6, 8));
  EXPECT_EQ(G->Col(), 6) << "the release point is tracked too";
  EXPECT_EQ(G->Row(), 8);
  EXPECT_EQ(G->GridState(), gsNormal);
  EXPECT_FALSE(G->AutoScrollActive());
  EXPECT_FALSE(IsMouseButtonDown(mbLeft));
  // Without the button, moving changes nothing.
  QTest::mouseMove(VP(), Center(3, 3));
  // Moving without a button changes nothing.
  EXPECT_EQ(G->Col(), 6);
  // Pressing on a fixed cell does not move the cell.
  QTest::mouseClick(VP(), Qt::LeftButton, Qt::NoModifier, Center(0, 5));
  // A click on a fixed cell does not change the current cell.
  EXPECT_EQ(G->Col(), 6);
  EXPECT_EQ(G->Row(), 8);
}

TEST_F(GridTest, AutoscrollFollowsThePointerOutsideTheClientArea) {
  Layout(10, 100, 30, 12, 1, 1);
  const int visible = G->VisibleRowCount();
  QTest::mousePress(VP(), Qt::LeftButton, Qt::NoModifier, Center(2, 3));
  // The pointer sits 20 pixels below the viewport. TimerScroll is public in TestGrid, so each step
  // can be run directly instead of waiting for the timer.
  QTest::mouseMove(VP(), QPoint(Center(2, 3).x(), VP()->height() + 20));
  G->TimerScroll();
  // The first tick moves the current row to the last fully visible row without scrolling. Each
  // later tick scrolls one row, so two more ticks give TopRow 4.
  EXPECT_EQ(G->TopRow(), 2);
  EXPECT_EQ(G->Row(), 2 + visible - 1) << "the last fully visible row";
  G->TimerScroll();
  G->TimerScroll();
  EXPECT_EQ(G->TopRow(), 4);
  EXPECT_EQ(G->Row(), 4 + visible - 1);
  // The real timer keeps going while the pointer stays outside.
  QElapsedTimer t;
  // The real autoscroll timer must also run: the loop waits up to 3 seconds for it to scroll four
  // more rows.
  t.start();
  while (G->TopRow() < 8 && t.elapsed() < 3000) QTest::qWait(20);
  EXPECT_GE(G->TopRow(), 8);
  // Above the viewport each tick scrolls up one row, and the current row becomes the new top row.
  QTest::mouseMove(VP(), QPoint(Center(2, 3).x(), -30));
  const int top = G->TopRow();
  G->TimerScroll();
  EXPECT_EQ(G->TopRow(), top - 1);
  EXPECT_EQ(G->Row(), top - 1);
  QTest::mouseRelease(VP(), Qt::LeftButton, Qt::NoModifier, QPoint(Center(2, 3).x(), -30));
  EXPECT_FALSE(G->AutoScrollActive());
  const int after = G->TopRow();
  // After the release TimerScroll does nothing.
  G->TimerScroll();
  EXPECT_EQ(G->TopRow(), after) << "no scrolling once the drag ended";
}

// ---- keyboard ----

struct KeyCase {
  // Case name, also used as the test name.
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  QString text;
  // The virtual key KeyDown must get, or 0 when no KeyDown is expected.
  uint16_t vk;
  // The shift state KeyDown must get with that key.
  TShiftState shift;
  int ch;  // -1: no character
};

class GridKeyTest : public GridTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeyTest, KeyEventsReachKeyDownAndKeyPress) {
  // Each key is pressed and released once. Modifier presses arrive as KeyDown calls of their own,
  // so they are filtered out before counting.
  const KeyCase& k = GetParam();
  Layout(10, 100, 30, 12, 1, 1);
  QTest::sendKeyEvent(QTest::Press, G, k.key, k.text, k.mods);
  QTest::sendKeyEvent(QTest::Release, G, k.key, k.text, k.mods);
  // Qt Test presses the modifier keys first; those are keys of their own.
  std::erase_if(G->Keys,
                [](const auto& e) { return e.first == VK_SHIFT || e.first == VK_CONTROL || e.first == VK_MENU; });
  if (k.vk) {
    ASSERT_EQ(G->Keys.size(), 1u);
    EXPECT_EQ(G->Keys[0].first, k.vk);
    EXPECT_EQ(G->Keys[0].second, k.shift);
  } else {
    EXPECT_TRUE(G->Keys.empty());
  }
  // ch is the single byte KeyPress must get.
  if (k.ch >= 0) {
    ASSERT_EQ(G->Chars.size(), 1u);
    EXPECT_EQ(G->Chars[0], k.ch);
  } else {
    EXPECT_TRUE(G->Chars.empty());
  }
}

// Delete sends text but gives no KeyPress, while Backspace, Return and Escape give both calls.
// Alt+X gives no character. The keypad 7 reports VK_NUMPAD0 + 7. Characters without a key code
// reach only KeyPress, as their CP1252 byte (é 0xE9, € 0x80, Š 0x8A). Cyrillic Zhe has no CP1252
// byte, so nothing reaches KeyPress.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeyTest,
    ::testing::Values(KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, QString(), VK_LEFT, {}, -1},
                      KeyCase{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier, QString(), VK_DOWN, ssShift, -1},
                      KeyCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, QString(), VK_HOME, ssCtrl, -1},
                      KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, QString(), VK_NEXT, {}, -1},
                      KeyCase{"F5", Qt::Key_F5, Qt::NoModifier, QString(), VK_F5, {}, -1},
                      KeyCase{"Insert", Qt::Key_Insert, Qt::NoModifier, QString(), VK_INSERT, {}, -1},
                      KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), VK_DELETE, {}, -1},
                      KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), VK_BACK, {}, 8},
                      KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), VK_RETURN, {}, 13},
                      KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), VK_ESCAPE, {}, 27},
                      KeyCase{"LetterA", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 'A', {}, 'a'},
                      KeyCase{"ShiftA", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), 'A', ssShift, 'A'},
                      KeyCase{"CtrlZ", Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"), 'Z', ssCtrl, 0x1A},
                      KeyCase{"AltX", Qt::Key_X, Qt::AltModifier, QStringLiteral("x"), 'X', ssAlt, -1},
                      KeyCase{"Digit7", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), '7', {}, '7'},
                      KeyCase{"Keypad7", Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"), VK_NUMPAD0 + 7, {}, '7'},
                      KeyCase{"Minus", Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), VK_OEM_MINUS, {}, '-'},
                      KeyCase{"EAcute", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), 0, {}, 0xE9},
                      KeyCase{"Euro", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), 0, {}, 0x80},
                      KeyCase{"SCaron", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0160)), 0, {}, 0x8A},
                      // A byte CP1252 leaves undefined stands for the C1 control of the same value.
                      KeyCase{"C1Control81", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0081)), 0, {}, 0x81},
                      KeyCase{"CyrillicZhe", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0416)), 0, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, RepeatsOfAHeldKeyThatArriveWhileAPressIsHandledAreDropped) {
  Layout(10, 100, 30, 12, 1, 1);
  // Presses as the window system delivers them: queued, stamped in milliseconds.
  auto post = [this](Qt::Key key, const char* text, bool repeat, ulong stamp) {
    // Posted events go through the queue, and their timestamps decide which repeats are dropped.
    auto* e = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text), repeat);
    e->setTimestamp(stamp);
    QCoreApplication::postEvent(G, e);
  };
  // Events posted while events are handled need more than one pass of processEvents before they
  // arrive.
  auto deliver = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  // While the first press is handled, the held key repeats (stamped when the press came, so
  // made while it was handled) and another key is pressed, which then repeats as well.
  bool posted = false;
  // The first 'a' posts four more events while it is handled, all stamped 1000 like itself. Both
  // 'a' repeats are dropped; the new 'b' press is kept; its repeat, also stamped 1000, is dropped.
  // The text is therefore "ab".
  G->OnKeyPress = [&](QObject*, char& key) {
    if (key != 'a' || posted) return;
    posted = true;
    post(Qt::Key_A, "a", true, 1000);
    post(Qt::Key_A, "a", true, 1000);
    post(Qt::Key_B, "b", false, 1000);
    post(Qt::Key_B, "b", true, 1000);
  };
  post(Qt::Key_A, "a", false, 1000);
  deliver();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(G->Chars.data()), int(G->Chars.size())), "ab");
  // A repeat made after the work was done is handled; so is one without a stamp.
  post(Qt::Key_B, "b", true, 1000 + 60000);
  // A 'b' repeat stamped 60 seconds later is kept, and so is an 'a' repeat stamped 0, giving
  // "abba". The four KeyDown calls are a, b, b, a.
  post(Qt::Key_A, "a", true, 0);
  deliver();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(G->Chars.data()), int(G->Chars.size())), "abba");
  ASSERT_EQ(G->Keys.size(), 4u) << "a dropped press reaches neither KeyDown nor KeyPress";
  EXPECT_EQ(G->Keys[2].first, 'B');
}

TEST_F(GridTest, ShiftStateIsKnownWhileTheKeyIsHeld) {
  Layout(10, 100, 30, 12, 1, 1);
  // IsKeyDown follows the keys through events, so holding Shift alone is reported before any other
  // key arrives.
  QTest::keyPress(G, Qt::Key_Shift);
  EXPECT_TRUE(IsKeyDown(VK_SHIFT));
  QTest::keyClick(G, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(G->ShiftSeenInKeyDown);
  QTest::keyRelease(G, Qt::Key_Shift);
  EXPECT_FALSE(IsKeyDown(VK_SHIFT));
  QTest::keyClick(G, Qt::Key_Right);
  EXPECT_FALSE(G->ShiftSeenInKeyDown);
  // Keys and buttons that went to another widget count too.
  QTest::keyPress(FOther, Qt::Key_Control);
  // Key and button state is tracked from events to any widget, not only the grid.
  EXPECT_TRUE(IsKeyDown(VK_CONTROL));
  QTest::keyRelease(FOther, Qt::Key_Control);
  EXPECT_FALSE(IsKeyDown(VK_CONTROL));
  QTest::mousePress(FWindow.get(), Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
  EXPECT_TRUE(IsMouseButtonDown(mbRight));
  EXPECT_FALSE(IsMouseButtonDown(mbLeft));
  QTest::mouseRelease(FWindow.get(), Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
  EXPECT_FALSE(IsMouseButtonDown(mbRight));
}

TEST_F(GridTest, DefaultKeysMoveTheCurrentCell) {
  Layout(10, 100, 30, 12, 1, 1);
  // From the first non-fixed cell (1,1), Down and Right reach (2,2).
  QTest::keyClick(G, Qt::Key_Down);
  QTest::keyClick(G, Qt::Key_Right);
  EXPECT_EQ(G->Col(), 2);
  EXPECT_EQ(G->Row(), 2);
  // Ctrl+End goes to the last row and scrolls it to the bottom of the view. Ctrl+Home returns to
  // the first non-fixed row at the top.
  QTest::keyClick(G, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(G->Row(), 99);
  EXPECT_EQ(G->TopRow(), G->MaxTopRow());
  QTest::keyClick(G, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(G->Row(), 1);
  EXPECT_EQ(G->TopRow(), 1);
  // The handler sets the key to 0 by reference, and the grid's own handling then skips it.
  G->OnKeyDown = [](QObject*, uint16_t& key, TShiftState) { key = 0; };
  QTest::keyClick(G, Qt::Key_Down);
  EXPECT_EQ(G->Row(), 1) << "a handler that clears the key stops the grid's own handling";
}

TEST_F(GridTest, TabReachesTheGridOnlyWhenItAsksForIt) {
  Layout(10, 100, 30, 12, 1, 1);
  // WantTabs makes WM_GETDLGCODE ask for Tab, so Tab reaches KeyDown and the focus stays on the
  // grid.
  G->WantTabs = true;
  QTest::keyClick(G, Qt::Key_Tab);
  ASSERT_EQ(G->Keys.size(), 1u);
  EXPECT_EQ(G->Keys[0].first, VK_TAB);
  EXPECT_TRUE(G->hasFocus());
  // Qt delivers Shift+Tab as Key_Backtab. Here Keys[1] is the Shift press and Keys[2] is VK_TAB
  // with ssShift.
  QTest::keyClick(G, Qt::Key_Backtab, Qt::ShiftModifier);  // Shift, then Shift+Tab
  ASSERT_EQ(G->Keys.size(), 3u);
  EXPECT_EQ(G->Keys[2].first, VK_TAB);
  EXPECT_EQ(G->Keys[2].second, TShiftState(ssShift));
  G->WantTabs = false;
  // Without the flag, Tab reaches no KeyDown and the focus moves on to FOther.
  QTest::keyClick(G, Qt::Key_Tab);
  EXPECT_EQ(G->Keys.size(), 3u);
  EXPECT_FALSE(G->hasFocus()) << "Tab moves the focus on";
}

// ---- focus, messages and errors ----

TEST_F(GridTest, FocusRunsDoEnterAndDoExit) {
  // SetUp gave the grid focus, so DoEnter has already run at least once.
  ASSERT_TRUE(G->hasFocus());
  EXPECT_TRUE(G->Focused());
  const int enters = G->Enters;
  FOther->setFocus();
  EXPECT_EQ(G->Exits, 1);
  EXPECT_FALSE(G->Focused());
  // A click on the viewport focuses the grid again and runs DoEnter once more.
  QTest::mouseClick(VP(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(G->Focused()) << "a click focuses the grid";
  EXPECT_EQ(G->Enters, enters + 1);
}

TEST_F(GridTest, PostedMessagesReachWndProcOnTheNextTurn) {
  // PostMessage queues the message and does not call WndProc at once. sendPostedEvents then
  // delivers both messages in order, with the negative lParam unchanged.
  PostMessage(G, 0xB100, 7, -3);
  PostMessage(G, 0xB101, 0, 0);
  EXPECT_TRUE(G->Messages.empty());
  QCoreApplication::sendPostedEvents(G);
  ASSERT_EQ(G->Messages.size(), 2u);
  EXPECT_EQ(G->Messages[0].Msg, 0xB100u);
  EXPECT_EQ(G->Messages[0].WParam, 7u);
  EXPECT_EQ(G->Messages[0].LParam, -3);
  EXPECT_EQ(G->Messages[1].Msg, 0xB101u);
}

TEST_F(GridTest, ExceptionsInOverridesReachTheExceptionDisplay) {
  Layout(10, 100, 30, 12, 1, 1);
  struct Case {
    const char* name;
    // A pointer to member, so one loop can switch each hook's throw flag on and off.
    bool TestGrid::*flag;
    std::function<void()> trigger;
    QString message;
  };
  const Case cases[] = {
      {"KeyDown", &TestGrid::ThrowInKeyDown, [&] { QTest::keyClick(G, Qt::Key_Left); }, QStringLiteral("key failed")},
      {"Paint", &TestGrid::ThrowInPaint, [&] { VP()->repaint(); }, QStringLiteral("paint failed")},
      {"MouseDown", &TestGrid::ThrowInMouseDown,
       [&] { QTest::mouseClick(VP(), Qt::LeftButton, Qt::NoModifier, Center(3, 3)); }, QStringLiteral("mouse failed")},
      {"WndProc", &TestGrid::ThrowInWndProc,
       [&] {
         PostMessage(G, 0xB100, 7, 0);
         QCoreApplication::sendPostedEvents(G);
       },
       QStringLiteral("message failed")},
      {"SelectCellFromClick", &TestGrid::ThrowInSelectCell,
       [&] { QTest::mouseClick(VP(), Qt::LeftButton, Qt::NoModifier, Center(4, 4)); }, QStringLiteral("select failed")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each throw is caught inside the grid's event handling and shown once. The flag is cleared
    // before the next case, and the exact message is expected.
    G->*(c.flag) = true;
    c.trigger();
    G->*(c.flag) = false;
    EXPECT_EQ(test::TakeShownExceptions(), QStringList{c.message});
  }
  // A throw during mouse handling must not leave autoscroll running.
  EXPECT_FALSE(G->AutoScrollActive());
}

// ---- painting and the caret ----

TEST_F(GridTest, PaintSeesTheUpdateRectOfAnInvalidatedCell) {
  // The first repaint settles the view, so the counted repaint below is the only paint of the
  // cell.
  Layout(10, 100, 30, 12, 1, 1, goThumbTracking);
  VP()->repaint();
  const QRect cell = G->CellRect(3, 4);
  G->InvalidateCell(3, 4);
  const int paints = G->Paints;
  VP()->repaint(cell);
  EXPECT_EQ(G->Paints, paints + 1);
  // Paint sees exactly the rect that was repainted as its UpdateRect.
  EXPECT_EQ(G->LastUpdateRect, cell);
  EXPECT_FALSE(G->Canvas()->Painting()) << "the canvas is released after the paint";
}

TEST_F(GridTest, CaretInvertsItsRectangleWhileShown) {
  Layout(10, 100, 30, 12, 1, 1, goThumbTracking);
  // With default drawing off and a white colour the viewport is plain white, so every pixel that
  // changes comes from the caret.
  G->SetDefaultDrawing(false);
  G->SetColor(clWhite);
  // Grabs the viewport each time, so each read shows the current state of the caret.
  auto pixel = [&](int x, int y) { return VP()->grab().toImage().pixelColor(x, y); };
  ASSERT_EQ(pixel(52, 52), QColor(Qt::white));

  // A 6x8 glyph with a white 2-pixel bar at its left. White glyph pixels invert what lies under
  // them and black ones leave it alone, so at (50,50) only x 50..51 turn black.
  QImage glyph(6, 8, QImage::Format_RGB32);
  glyph.fill(Qt::black);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 2; ++x) glyph.setPixelColor(x, y, Qt::white);  // a 2-pixel bar on the left
  ASSERT_TRUE(CreateCaret(G, glyph, 0, 0));
  ASSERT_TRUE(SetCaretPos(50, 50));
  EXPECT_FALSE(CaretVisible()) << "a new caret is hidden";
  EXPECT_EQ(pixel(50, 50), QColor(Qt::white));
  ASSERT_TRUE(ShowCaret(G));
  EXPECT_TRUE(CaretVisible());
  EXPECT_EQ(CaretRect(), QRect(50, 50, 6, 8));
  const QImage shown = VP()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(51, 57), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(52, 50), QColor(Qt::white)) << "black glyph pixels leave the picture";
  EXPECT_EQ(shown.pixelColor(50, 58), QColor(Qt::white));

  // Hiding nests: two hides need two shows, so after one show the caret is still hidden.
  HideCaret(G);
  HideCaret(G);
  ShowCaret(G);
  EXPECT_FALSE(CaretVisible()) << "hiding nests";
  EXPECT_EQ(pixel(50, 50), QColor(Qt::white));
  ShowCaret(G);
  // Moving a visible caret restores the pixels at its old place.
  SetCaretPos(100, 60);
  const QImage moved = VP()->grab().toImage();
  EXPECT_EQ(moved.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_EQ(moved.pixelColor(100, 60), QColor(Qt::black));

  // A caret without a glyph inverts its whole block; destroying it leaves the picture clean.
  ASSERT_TRUE(CreateCaret(G, QImage(), 3, 4));
  // A caret without a glyph inverts its whole 3x4 block, x 10..12 and y 10..13, so x 13 stays
  // white.
  SetCaretPos(10, 10);
  ShowCaret(G);
  EXPECT_EQ(pixel(12, 13), QColor(Qt::black));
  EXPECT_EQ(pixel(13, 13), QColor(Qt::white));
  // After DestroyCaret the picture is clean, and ShowCaret and SetCaretPos fail because no caret
  // exists.
  EXPECT_TRUE(DestroyCaret());
  EXPECT_EQ(pixel(12, 13), QColor(Qt::white));
  EXPECT_FALSE(ShowCaret(G));
  EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(GridTest, CaretBlinks) {
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // A flash time of 0 or less means the caret does not blink, so the test is skipped.
  if (flash <= 0) GTEST_SKIP() << "the platform does not blink";
  G->SetDefaultDrawing(false);
  G->SetColor(clWhite);
  ASSERT_TRUE(CreateCaret(G, QImage(), 4, 4));
  SetCaretPos(20, 20);
  ShowCaret(G);
  auto on = [&] { return VP()->grab().toImage().pixelColor(21, 21) == QColor(Qt::black); };
  EXPECT_TRUE(on());
  // Waits up to two flash times for the caret to turn off and then on again.
  auto waitFor = [&](bool state) {
    QElapsedTimer t;
    t.start();
    while (on() != state && t.elapsed() < 2 * flash) QTest::qWait(20);
    return on() == state;
  };
  EXPECT_TRUE(waitFor(false));
  EXPECT_TRUE(waitFor(true));
  DestroyCaret();
}

TEST_F(GridTest, ResizingCallsResizeAndKeepsTheLastPageFull) {
  Layout(5, 100, 30, 10, 1, 1);
  // SetTopRow clamps to the last full page.
  G->SetTopRow(1000);
  const int oldMax = G->MaxTopRow();
  EXPECT_EQ(G->TopRow(), oldMax);
  const int resizes = G->Resizes;
  const int changes = G->TopLeftChanges;
  // A taller window shows more rows, so MaxTopRow falls. TopRow is pulled down to match, with
  // exactly one TopLeftChanged call.
  FWindow->resize(400, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(G->Resizes, resizes + 1);
  EXPECT_LT(G->MaxTopRow(), oldMax);
  EXPECT_EQ(G->TopRow(), G->MaxTopRow()) << "no empty space below the last row";
  EXPECT_EQ(G->TopLeftChanges, changes + 1);
}

TEST_F(GridTest, CaretDiesWithItsOwner) {
  ASSERT_TRUE(CreateCaret(G, QImage(), 2, 10));
  ShowCaret(G);
  EXPECT_EQ(CaretOwner(), G);
  // Destroying the window destroys the grid that owns the caret. The caret goes with it, leaving
  // no owner and nothing visible.
  FWindow.reset();
  EXPECT_EQ(CaretOwner(), nullptr);
  EXPECT_FALSE(CaretVisible());
}

}  // namespace
}  // namespace vexa
