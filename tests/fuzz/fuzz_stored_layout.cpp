// The stored-layout reader on the extended control: arbitrary JSON read into a fresh control
// either raises the platform's error or leaves a control whose layout values are in range and
// which lays out, takes data and paints without fault.

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "FuzzSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartOffscreenApplication();
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), int(size)));
  if (!doc.isObject()) return 0;
  TKorHexEditorEx editor;
  editor.resize(400, 200);
  try {
    ReadStoredLayout(&editor, doc.object());
  } catch (const Exception&) {
  }
  FUZZ_CHECK(editor.BytesPerRow() >= 1 && editor.BytesPerRow() <= 256, "BytesPerRow %d", editor.BytesPerRow());
  FUZZ_CHECK(editor.BytesPerColumn() >= 1 && editor.BytesPerColumn() <= 256, "BytesPerColumn %d",
             editor.BytesPerColumn());
  const int unit = editor.BytesPerUnit();
  FUZZ_CHECK(unit == 1 || unit == 2 || unit == 4 || unit == 8, "BytesPerUnit %d", unit);
  if (editor.UnicodeChars()) FUZZ_CHECK(unit == 2 && editor.BytesPerRow() % 2 == 0, "Unicode layout");

  // Data, a layout pass and a picture of it.
  try {
    editor.Loaded();
    editor.InsertBuffer("0123456789abcdefghijklmnopqrstuvwxyz", 36, 0, {}, true);
    editor.SetSelection(3, 20);
  } catch (const Exception&) {
  }
  editor.UpdateGridSize();
  QImage picture(400, 200, QImage::Format_RGB32);
  editor.render(&picture);
  return 0;
}
