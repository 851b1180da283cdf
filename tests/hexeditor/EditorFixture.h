#pragma once
// A hex editor control on a temporary folder, for the control's tests.

#include <QApplication>
#include <QImage>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "hexeditor/KorHexEditorEx.h"

namespace vexa::test {

// Puts editor (which the window then owns) into a shown, active 900 x 300 window together with
// a second widget that can take the focus from it, and initialises the editor. With
// focusEditor the editor has the focus afterwards, else the other widget.
inline void BuildEditorWindow(TKorHexEditorEx* editor, std::unique_ptr<QWidget>& window, QWidget*& other,
                              bool focusEditor) {
  window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor);
  other = new QWidget;
  other->setFocusPolicy(Qt::StrongFocus);
  other->setFixedHeight(0);
  layout->addWidget(other);
  window->resize(900, 300);
  editor->Loaded();
  if (!focusEditor) other->setFocus();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QApplication::setActiveWindow(window.get());
  if (focusEditor) {
    editor->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->Focused());
  }
}

// Every byte of the editor's document.
inline QByteArray DocumentBytes(TCustomKorHexEditor& editor) {
  QByteArray bytes(editor.DataSize(), '\0');
  if (!bytes.isEmpty()) editor.ReadBuffer(bytes.data(), 0, int32_t(bytes.size()));
  return bytes;
}

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Editor = std::make_unique<TKorHexEditorEx>();
    Editor->resize(800, 600);
    Editor->Loaded();
  }

  QString Path(const QString& name) const { return Dir.filePath(name); }
  // Files in the folder other than the ones named (leftover temporaries, backups).
  QStringList FilesIn() const { return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // Records every progress event.
  std::vector<int> RecordProgress(int cancelAt = -1) {
    Events.clear();
    Kinds.clear();
    Names.clear();
    Editor->OnProgress = [this, cancelAt](TCustomKorHexEditor*, TKorHProgressKind kind, const QString& name,
                                          uint8_t percent, bool& cancel) {
      Events.push_back(percent);
      Kinds.push_back(kind);
      Names.push_back(name);
      if (cancelAt >= 0 && int(Events.size()) > cancelAt) cancel = true;
    };
    return Events;
  }

  QTemporaryDir Dir;
  std::unique_ptr<TKorHexEditorEx> Editor;
  std::vector<int> Events;
  std::vector<TKorHProgressKind> Kinds;
  QStringList Names;
};

// The windowed-editor fixture of the widget tests: an Editor (TKorHexEditorEx or a probe
// derived from it) in a shown window built by BuildEditorWindow, a temporary folder, and the
// default exception display checked to have shown nothing. Fixtures derive from it, run its
// SetUp first and add their own loading and probes.
template <typename Editor = TKorHexEditorEx, typename Base = ::testing::Test>
class WindowedEditorTest : public Base {
protected:
  // Whether the editor has the focus when the test starts (else the window's other widget).
  virtual bool FocusAtStart() const { return true; }
  // Whether the editor keeps its scroll bars (they take room from the cells).
  virtual bool WithScrollBars() const { return false; }

  void SetUp() override {
    TakeShownExceptions();
    ASSERT_TRUE(Dir.isValid());
    E = new Editor;
    if (!WithScrollBars()) E->SetScrollBars(ssNone);
    ASSERT_NO_FATAL_FAILURE(BuildEditorWindow(E, Window, Other, FocusAtStart()));
  }
  void TearDown() override {
    Window.reset();
    EXPECT_TRUE(TakeShownExceptions().isEmpty());
  }

  // Loads Bytes from a file of the temporary folder.
  void LoadBytes(const QByteArray& Bytes) {
    WriteFile(Dir.filePath("d.bin"), Bytes);
    E->LoadFromFile(Dir.filePath("d.bin"));
  }
  void Focus(bool on) {
    if (on)
      E->setFocus();
    else
      Other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(E->Focused(), on);
  }
  // The viewport rendered on a picture filled with Fill first.
  QImage RenderOn(const QColor& Fill) {
    QImage image(E->viewport()->size(), QImage::Format_RGB32);
    image.fill(Fill);
    E->viewport()->render(&image);
    return image;
  }

  QTemporaryDir Dir;
  std::unique_ptr<QWidget> Window;
  Editor* E = nullptr;
  QWidget* Other = nullptr;
};

}  // namespace vexa::test
