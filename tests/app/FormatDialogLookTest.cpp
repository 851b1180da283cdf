// The editor's format selection dialog as the main window shows it (offscreen): the window's
// style gives it a light face with dark, legible text.
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/VexaHEXEditorUnit.h"
#include "hexeditor/FormatSelDialog.h"

namespace vexa {
namespace {

TEST(FormatDialogLook, HexTextReadsDarkOnALightFace) {
  auto window = std::make_unique<TVexaHex>();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  TFormatSelDialog dialog(window.get());
  dialog.FillList({CF_TEXT, CF_UNICODETEXT});
  ASSERT_TRUE(dialog.HexCheckBox->isEnabled());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QImage picture = dialog.grab().toImage();
  // The face between the list and the buttons, and the darkest pixel of the box's caption.
  const QRect box = dialog.HexCheckBox->geometry();
  const int face = QColor(picture.pixel(box.right() - 2, box.top() - 3)).lightness();
  int darkest = 255;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left() + 20; x < std::min(box.right(), box.left() + 90); ++x)
      darkest = std::min(darkest, QColor(picture.pixel(x, y)).lightness());
  EXPECT_GT(face, 200) << "a light face";
  EXPECT_LT(darkest, 110) << "dark caption text";
}

}  // namespace
}  // namespace vexa
