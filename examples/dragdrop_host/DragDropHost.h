#pragma once
// A window that hosts two hex editor controls side by side, both with OleDragDrop on: blocks
// move and copy between them and inside each, files and text come in from other programs,
// and a selection dragged to a file manager arrives there as a file.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>

#include "hexeditor/KorHexEditorEx.h"

namespace vexa {

class TDragDropHost : public QWidget {
public:
  explicit TDragDropHost(QWidget* parent = nullptr);

  // Opens a file in one of the two controls (0 left, 1 right); raises as LoadFromFile does.
  void Open(int index, const QString& fileName);
  // Gives one of the controls a new document named name holding bytes.
  void Fill(int index, const QString& name, const QByteArray& bytes);

  TKorHexEditorEx* Editor(int index) const { return FEditors[index]; }

private:
  // The caption above a control: its document's name and size, and whether it was changed.
  void UpdateCaption(int index);

  std::array<TKorHexEditorEx*, 2> FEditors{};
  std::array<QLabel*, 2> FCaptions{};
};

}  // namespace vexa
