/*
 * Builds a window with two editable hex editor controls side by side, each under a caption label,
 * and keeps each caption in step with its control. The constructor ties each control's change
 * callback to a caption refresh by index, while Open and Fill load a document and then refresh the
 * caption themselves.
 */
#include "DragDropHost.h"

#include <QFileInfo>
#include <QGridLayout>

#include "platform/Classes.h"

namespace vexa {

TDragDropHost::TDragDropHost(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Vexa drag and drop host"));
  auto* layout = new QGridLayout(this);
  for (int i = 0; i < 2; ++i) {
    FCaptions[i] = new QLabel(this);
    auto* editor = new TKorHexEditorEx(this);
    editor->setObjectName(i == 0 ? QStringLiteral("LeftEditor") : QStringLiteral("RightEditor"));
    editor->Loaded();
    editor->SetReadOnlyView(false);
    editor->SetOleDragDrop(true);
    // The index is captured by value, so each control refreshes only its own caption.
    editor->OnChange = [this, i](TCustomKorHexEditor*) { UpdateCaption(i); };
    FEditors[i] = editor;
    layout->addWidget(FCaptions[i], 0, i);
    layout->addWidget(editor, 1, i);
    UpdateCaption(i);
  }
  resize(1320, 440);
}

void TDragDropHost::Open(int index, const QString& fileName) {
  FEditors[index]->LoadFromFile(fileName);
  UpdateCaption(index);
}

void TDragDropHost::Fill(int index, const QString& name, const QByteArray& bytes) {
  TKorHexEditorEx* editor = FEditors[index];
  // LoadFromStream leaves the file name alone, so the name for the caption is set here first.
  editor->NewDocument(name);
  TMemoryStream stream;
  stream.Write(bytes.constData(), int32_t(bytes.size()));
  // LoadFromStream rewinds the stream to position 0 itself, so the write position left at the end
  // does not matter.
  editor->LoadFromStream(stream);
  UpdateCaption(index);
}

void TDragDropHost::UpdateCaption(int index) {
  TKorHexEditorEx* editor = FEditors[index];
  // Only the last path component is shown, for example "Left (256 bytes)" or "data.bin (43 bytes),
  // changed".
  FCaptions[index]->setText(QStringLiteral("%1 (%2 bytes)%3")
                                .arg(QFileInfo(editor->FileName()).fileName())
                                .arg(editor->DataSize())
                                .arg(editor->Modified() ? QStringLiteral(", changed") : QString()));
}

}  // namespace vexa
