// The format selection dialog: names, layout, the preselected format, the "Hex text" box, and
// how it is confirmed or cancelled with the keyboard and the mouse. The dialog is driven
// through its runner (no modal loop), and once through the real modal loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "hexeditor/FormatSelDialog.h"

using namespace vexa;

namespace {

// Runs ShowFormatSelDialog with drive acting on the shown dialog.
struct Answer {
  bool Confirmed;
  bool HexFlag;
  uint16_t Format;
};
// Answer gathers the result of one ShowFormatSelDialog call. Format starts at 0, and HexFlag
// starts as the flag the caller passed in, so a case can check what the dialog changed. The runner
// is cleared afterwards so that a later call, RunsAsAModalDialog's among them, does not run a
// lambda whose captured locals are gone.
Answer Ask(const TClipFormats& formats, bool hexFlag, const std::function<void(TFormatSelDialog&)>& drive) {
  FormatSelDialogRunner = drive;
  Answer answer{false, hexFlag, 0};
  answer.Confirmed = ShowFormatSelDialog(formats, answer.HexFlag, answer.Format);
  FormatSelDialogRunner = nullptr;
  return answer;
}

void ClickOk(TFormatSelDialog& d) { QTest::mouseClick(d.OkButton, Qt::LeftButton); }

// The click goes to the list's viewport at the centre of the item's rectangle, because an item
// view takes its mouse events on its viewport rather than on the list widget itself.
void SelectRow(TFormatSelDialog& d, int row) {
  const QRect rect = d.FormatList->visualItemRect(d.FormatList->item(row));
  QTest::mouseClick(d.FormatList->viewport(), Qt::LeftButton, {}, rect.center());
}

class FormatSelDialogTest : public ::testing::Test {
protected:
  // LastSelectedFormat is reset before and after each test so that a format confirmed in one test
  // cannot be preselected in another.
  void SetUp() override { LastSelectedFormat = -1; }
  void TearDown() override {
    LastSelectedFormat = -1;
    FormatSelDialogRunner = nullptr;
  }
  const TClipFormats Text = {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT, CF_LOCALE};
};

}  // namespace

TEST_F(FormatSelDialogTest, FormatNames) {
  // A registered name with leading spaces and a trailing tab is expected back trimmed, as "Padded
  // Name".
  const uint16_t padded = uint16_t(RegisterClipboardFormatA("  Padded Name \t"));
  const struct {
    uint32_t format;
    QString name;
  } cases[] = {
      {1, "Text"},
      {7, "OEM Text"},
      {9, "Color Palete"},
      {13, "Unicode Text"},
      {15, "File List"},
      {16, "Text Locale"},
      {RegisterClipboardFormatA("HTML Format"), "HTML Format"},
      {padded, "Padded Name"},
      {0, "(0)"},
      {17, "(17)"},
      {0xFFF0, "(65520)"},
  };
  // Predefined formats map to fixed names, registered formats to their trimmed registered names,
  // and any other number to itself in parentheses: 0xFFF0 gives "(65520)".
  for (const auto& c : cases) EXPECT_EQ(ClipboardFormatDisplayName(uint16_t(c.format)), c.name) << c.format;
}

TEST_F(FormatSelDialogTest, LayoutFollowsTheScreen) {
  TFormatSelDialog d;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The dialog takes a quarter of the primary screen and is centred on it. On a 1920 x 1080 screen
  // that is 480 x 270 at (720, 405).
  const int w = screen.width() / 4, h = screen.height() / 4;
  EXPECT_EQ(d.windowTitle(), "Select data format");
  EXPECT_EQ(d.size(), QSize(w, h));
  EXPECT_EQ(d.pos(), QPoint((screen.width() - w) / 2, (screen.height() - h) / 2));
  // Created in the order OK, Cancel, box, list.
  const QObjectList children = d.children();
  ASSERT_GE(children.size(), 4);
  EXPECT_EQ(children.mid(0, 4), (QObjectList{d.OkButton, d.CancelButton, d.HexCheckBox, d.FormatList}));
  const int bh = d.OkButton->height(), ch = d.HexCheckBox->height();
  // With w = 480, each button is 480 / 2 - 32 = 208 wide and sits 8 above the bottom edge. OK
  // starts 16 from the left and Cancel at 480 - 208 - 16 = 256. The box sits 8 above the buttons,
  // and the list fills the rest from the top.
  EXPECT_EQ(d.OkButton->geometry(), QRect(16, h - bh - 8, w / 2 - 32, bh));
  EXPECT_EQ(d.CancelButton->geometry(), QRect(w - (w / 2 - 32) - 16, h - bh - 8, w / 2 - 32, bh));
  EXPECT_EQ(d.HexCheckBox->geometry(), QRect(16, h - bh - 8 - ch - 8, w - 16, ch));
  EXPECT_EQ(d.FormatList->geometry(), QRect(0, 0, w, h - 16 - bh - 8 - ch));
  EXPECT_EQ(d.OkButton->text(), "OK");
  EXPECT_EQ(d.CancelButton->text(), "Cancel");
  EXPECT_EQ(d.HexCheckBox->text(), "Hex text");
  EXPECT_TRUE(d.OkButton->isDefault());
  // OK stays disabled and the box stays off until FillList gives the list at least one item.
  EXPECT_FALSE(d.OkButton->isEnabled()) << "no item yet";
  EXPECT_FALSE(d.HexCheckBox->isEnabled());
  d.FillList({CF_DIB, CF_BITMAP});
  EXPECT_TRUE(d.OkButton->isEnabled());
}

TEST_F(FormatSelDialogTest, FirstItemThenTheLastConfirmedFormatIsPreselected) {
  // Row 0 starts selected. Clicking row 1 ("Unicode Text") and then OK confirms it, and the format
  // is remembered in LastSelectedFormat.
  Answer a = Ask(Text, false, [](TFormatSelDialog& d) {
    EXPECT_EQ(d.FormatList->count(), 4);
    EXPECT_EQ(d.FormatList->item(0)->text(), "Text");
    EXPECT_EQ(d.FormatList->item(3)->text(), "Text Locale");
    EXPECT_EQ(d.FormatList->currentRow(), 0);
    SelectRow(d, 1);
    ClickOk(d);
  });
  EXPECT_TRUE(a.Confirmed);
  EXPECT_EQ(a.Format, CF_UNICODETEXT);
  EXPECT_EQ(LastSelectedFormat, CF_UNICODETEXT);

  int preselected = -1;
  // These drivers return without confirming, so the dialog counts as cancelled. Only the
  // preselected row is read from it.
  Ask({CF_TEXT, CF_UNICODETEXT}, false, [&](TFormatSelDialog& d) { preselected = d.FormatList->currentRow(); });
  EXPECT_EQ(preselected, 1) << "\"Unicode Text\" again";
  Ask({CF_TEXT, CF_OEMTEXT}, false, [&](TFormatSelDialog& d) { preselected = d.FormatList->currentRow(); });
  EXPECT_EQ(preselected, 0) << "the first item when the last format is not listed";
  EXPECT_EQ(LastSelectedFormat, CF_UNICODETEXT) << "cancelled dialogs change nothing";
}

TEST_F(FormatSelDialogTest, HexBoxIsForTextAndOemTextOnly) {
  // The arrow key moves through Text, Unicode Text, OEM Text and DIB in turn, and the box's state
  // is recorded at each row.
  std::vector<bool> enabled;
  Ask({CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT, CF_DIB}, false, [&](TFormatSelDialog& d) {
    for (int row = 0; row < 4; ++row) {
      if (row > 0) QTest::keyClick(d.FormatList, Qt::Key_Down);
      enabled.push_back(d.HexCheckBox->isEnabled());
    }
  });
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false}));

  // Confirming text with the box ticked turns the flag on; another format leaves it alone.
  struct Case {
    int row;
    bool startFlag;
    bool tick;
    bool flag;
  };
  // Each case gives the row to confirm, the starting flag, the box state wanted and the flag
  // expected. For example, {1, true, false, true} unticks the box but confirms Unicode Text, so
  // the flag stays on, while {0, true, false, false} confirms Text unticked and turns the flag
  // off.
  const Case cases[] = {{0, false, true, true},
                        {0, true, false, false},
                        {2, false, true, true},
                        {1, false, true, false},
                        {1, true, false, true}};
  for (const Case& c : cases) {
    const Answer a = Ask({CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT}, c.startFlag, [&](TFormatSelDialog& d) {
      EXPECT_EQ(d.HexCheckBox->isChecked(), c.startFlag);
      if (c.tick != c.startFlag) {
        d.FormatList->setCurrentRow(0);  // the box can be clicked while text is selected
        // The click lands near the box's left edge, halfway down, so it hits the check box and
        // toggles it.
        QTest::mouseClick(d.HexCheckBox, Qt::LeftButton, {}, QPoint(4, d.HexCheckBox->height() / 2));
      }
      SelectRow(d, c.row);
      ClickOk(d);
    });
    EXPECT_TRUE(a.Confirmed);
    EXPECT_EQ(a.HexFlag, c.flag) << "row " << c.row << " tick " << c.tick;
  }
}

TEST_F(FormatSelDialogTest, KeysAndDoubleClickConfirmOrCancel) {
  struct Case {
    const char* name;
    std::function<void(TFormatSelDialog&)> drive;
    bool confirmed;
    uint16_t format;
  };
  const Case cases[] = {
      {"Enter confirms the selected item",
       [](TFormatSelDialog& d) {
         QTest::keyClick(d.FormatList, Qt::Key_Down);
         // Down moves from row 0 to row 1 (DIB), and Return confirms that row.
         QTest::keyClick(d.FormatList, Qt::Key_Return);
       },
       true, CF_DIB},
      {"double click confirms",
       [](TFormatSelDialog& d) {
         // As a mouse sends it: a click, then the second press that makes it a double click.
         const QRect rect = d.FormatList->visualItemRect(d.FormatList->item(2));
         QTest::mouseClick(d.FormatList->viewport(), Qt::LeftButton, {}, rect.center());
         QTest::mouseDClick(d.FormatList->viewport(), Qt::LeftButton, {}, rect.center());
       },
       true, CF_TIFF},
      {"Escape cancels", [](TFormatSelDialog& d) { QTest::keyClick(d.FormatList, Qt::Key_Escape); }, false, 0},
      {"Cancel cancels", [](TFormatSelDialog& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); }, false, 0},
      {"closing cancels", [](TFormatSelDialog& d) { d.close(); }, false, 0},
  };
  for (const Case& c : cases) {
    LastSelectedFormat = -1;
    // The flag starts on, and every expected format here is a non-text one, so it must stay on
    // whether the dialog is confirmed or not.
    const Answer a = Ask({CF_BITMAP, CF_DIB, CF_TIFF}, true, c.drive);
    EXPECT_EQ(a.Confirmed, c.confirmed) << c.name;
    EXPECT_EQ(a.Format, c.format) << c.name;
    EXPECT_TRUE(a.HexFlag) << c.name;
    // LastSelectedFormat changes only when the dialog is confirmed. A cancel leaves the -1 set
    // just before.
    EXPECT_EQ(LastSelectedFormat, c.confirmed ? int(c.format) : -1) << c.name;
  }
}

TEST_F(FormatSelDialogTest, RunsAsAModalDialog) {
  bool wasModal = false;
  // No runner is installed here, so ShowFormatSelDialog runs the real modal loop. A zero timer
  // fires once that loop processes events and finds the dialog as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TFormatSelDialog*>(QApplication::activeModalWidget());
    // If the active modal widget is not the dialog, nothing is done here, and the five-second
    // timer closes whatever is modal.
    if (!d) return;
    wasModal = true;
    SelectRow(*d, 1);
    ClickOk(*d);
  });
  bool hex = false;
  uint16_t format = 0;
  // Should the dialog not be found, the timer below ends the loop instead of the test hanging.
  QTimer::singleShot(5000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  // Row 1 of {Text, OEM Text} is CF_OEMTEXT, which the callback confirms from inside the loop.
  EXPECT_TRUE(ShowFormatSelDialog({CF_TEXT, CF_OEMTEXT}, hex, format));
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(format, CF_OEMTEXT);
}
