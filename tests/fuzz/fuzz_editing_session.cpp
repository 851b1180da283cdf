// A random editing session on the real extended control (offscreen) against a model: the
// document as a byte vector, the undo history as the data before each recorded step, and the
// one redo step. Steps are real key presses (digits, characters, navigation with and without
// Shift, Insert, Delete, Backspace, Tab, Ctrl+A, Ctrl+Z, Ctrl+Shift+Z), Ctrl+wheel zooms,
// mouse clicks, layout and edit settings, and calls of the editing primitives.
//
// The model predicts the data of every step it can (navigation and settings change nothing,
// overwriting a nibble, the primitives, undo and redo); for the steps whose result depends on
// the finer rules of the keyboard (typing in insert mode, deletion) it takes the control's
// result, and undo later proves that the step was recorded whole. After every step: the data,
// the undo and redo state, the marks, the caret, the selection, the row count and the offset
// column are checked; a step that raised changed nothing.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa;

namespace {

TKorHexEditorEx* Editor() {
  static TKorHexEditorEx* editor = [] {
    fuzz::StartOffscreenApplication();
    auto* e = new TKorHexEditorEx;
    e->resize(640, 240);
    e->Loaded();
    e->show();
    QApplication::setActiveWindow(e);
    e->setFocus();
    QCoreApplication::processEvents();
    return e;
  }();
  return editor;
}

QByteArray Data(TKorHexEditorEx* e) {
  QByteArray out(e->DataSize(), '\0');
  if (!out.isEmpty()) e->ReadBuffer(out.data(), 0, int32_t(out.size()));
  return out;
}

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  char text;  // the character the key types, 0 for none
};

const Key kKeys[] = {
    {Qt::Key_0, {}, '0'},
    {Qt::Key_7, {}, '7'},
    {Qt::Key_A, {}, 'a'},
    {Qt::Key_F, {}, 'f'},
    {Qt::Key_G, {}, 'g'},
    {Qt::Key_X, Qt::ShiftModifier, 'X'},
    {Qt::Key_Space, {}, ' '},
    {Qt::Key_Left, {}, 0},
    {Qt::Key_Right, {}, 0},
    {Qt::Key_Up, {}, 0},
    {Qt::Key_Down, {}, 0},
    {Qt::Key_Home, {}, 0},
    {Qt::Key_End, {}, 0},
    {Qt::Key_PageUp, {}, 0},
    {Qt::Key_PageDown, {}, 0},
    {Qt::Key_Home, Qt::ControlModifier, 0},
    {Qt::Key_End, Qt::ControlModifier, 0},
    {Qt::Key_Left, Qt::ShiftModifier, 0},
    {Qt::Key_Right, Qt::ShiftModifier, 0},
    {Qt::Key_Down, Qt::ShiftModifier, 0},
    {Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, 0},
    {Qt::Key_Tab, {}, '\t'},
    {Qt::Key_Insert, {}, 0},
    {Qt::Key_Delete, {}, 0},
    {Qt::Key_Backspace, {}, '\b'},
    {Qt::Key_A, Qt::ControlModifier, 1},
    {Qt::Key_Escape, {}, 0},
    {Qt::Key_Z, Qt::ControlModifier, 26},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 26},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Model {
  QByteArray Data;
  std::vector<QByteArray> Undo;    // the data before each recorded step, oldest first
  std::optional<QByteArray> Redo;  // the data a redo brings back
};

void CheckState(TKorHexEditorEx* e, const Model& m, const char* step) {
  const QByteArray data = Data(e);
  FUZZ_CHECK(data == m.Data, "%s: data differs from the model (%lld vs %lld bytes)", step, (long long)data.size(),
             (long long)m.Data.size());
  const TKorHUndoStorage& undo = e->UndoStorage();
  FUZZ_CHECK(undo.RecordCount() == int32_t(m.Undo.size()), "%s: %d undo records, model %zu", step, undo.RecordCount(),
             m.Undo.size());
  FUZZ_CHECK(undo.CanRedo() == m.Redo.has_value(), "%s: redo step %d, model %d", step, undo.CanRedo(),
             m.Redo.has_value());

  const int32_t size = e->DataSize();
  FUZZ_CHECK(e->ChangedBytes().Size() <= std::max(size, 0), "%s: marks beyond the data", step);
  if (e->InsertMode())
    for (int32_t p = 0; p < size; ++p) FUZZ_CHECK(!e->IsByteChanged(p), "%s: a mark in insert mode", step);

  // The caret stands on a cell that holds data, or on the append point in insert mode.
  const int col = e->Col(), row = e->Row();
  FUZZ_CHECK(col >= 2 && col < e->ColCount() && row >= 2 && row < e->RowCount(), "%s: caret cell %d,%d", step, col,
             row);
  FUZZ_CHECK(col != e->HexColumnCount() + 2, "%s: caret on the gap column", step);
  if (size > 0) {
    const int32_t pos = e->CaretPosition();
    const int32_t last = e->InsertMode() ? size : size - 1;
    FUZZ_CHECK(pos >= 0 && pos <= last, "%s: caret at %d, data %d, insert %d", step, pos, size, e->InsertMode());
    if (pos == size) FUZZ_CHECK(e->CaretInCharField() || (col - 2) % 2 == 0, "%s: low digit of the append point", step);
  } else {
    FUZZ_CHECK(row == 2, "%s: caret row %d in an empty document", step, row);
  }

  // The selection: none, or whole units inside the data.
  if (e->SelectionAnchor() < 0) {
    FUZZ_CHECK(e->SelectionStart() == -1 && e->SelectionEnd() == -1, "%s: half a selection (%d..%d)", step,
               e->SelectionStart(), e->SelectionEnd());
  } else {
    FUZZ_CHECK(0 <= e->SelectionStart() && e->SelectionStart() <= e->SelectionEnd() && e->SelectionEnd() < size,
               "%s: selection %d..%d of %d bytes", step, e->SelectionStart(), e->SelectionEnd(), size);
  }

  // Rows: the data, and the append row in insert mode; the offset column fits the last row.
  const int bpr = e->BytesPerRow();
  int rows = 3;
  if (size > 0) rows = 2 + (size + bpr - 1) / bpr + (e->InsertMode() && size % bpr == 0 ? 1 : 0);
  FUZZ_CHECK(e->RowCount() == rows, "%s: %d rows, expected %d", step, e->RowCount(), rows);
  const QString last = e->FormatOffset(uint32_t(std::max(0, e->RowCount() - 3) * bpr));
  FUZZ_CHECK(e->OffsetCharCount() == last.size() + 1, "%s: offset column for %d characters, last row %s", step,
             e->OffsetCharCount(), qPrintable(last));
}

void Reset(TKorHexEditorEx* e, const QByteArray& initial) {
  e->SetReadOnlyView(false);
  e->SetNoSizeChange(false);
  e->SetAllowInsertMode(true);
  e->SetInsertMode(false);
  e->SetUnicodeChars(false);
  e->SetBytesPerRow(16);
  e->SetBytesPerColumn(2);
  e->SetBytesPerUnit(1);
  e->SetSwapNibbles(false);
  e->SetTranslation(tkAsIs);
  e->Font()->SetSize(11);
  TMemoryStream stream;
  if (!initial.isEmpty()) stream.WriteBuffer(initial.constData(), int32_t(initial.size()));
  e->LoadFromStream(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  TKorHexEditorEx* e = Editor();
  fuzz::Input in(input, inputSize);
  Model m;
  m.Data = in.Bytes(80);
  Reset(e, m.Data);
  CheckState(e, m, "load");

  for (int step = 0; step < 48 && !in.Empty(); ++step) {
    const QByteArray before = Data(e);
    const int32_t records = e->UndoStorage().RecordCount();
    const bool canUndo = e->CanUndo(), canRedo = e->CanRedo();
    fuzz::LastShownException().clear();
    bool raised = false;
    // What the model expects: the data unchanged unless a case below says otherwise.
    std::optional<QByteArray> expected = before;
    enum { Plain, Recorded, Undone, Redone } kind = Plain;
    const char* name = "step";
    int32_t marked = -1;  // a byte overwritten by typing, whose mark must be set

    const int what = in.Range(0, 15);
    try {
      if (what <= 7) {  // a key press
        const int keyIndex = in.Range(0, int(std::size(kKeys)) - 1);
        const Key& k = kKeys[keyIndex];
        name = "key";
        if (fuzz::Tracing()) std::fprintf(stderr, "key %d ", keyIndex);
        const int32_t pos = e->CaretPosition();
        const int value = HexValue(k.text);
        const bool typing = k.text >= ' ' && k.mods == Qt::KeyboardModifiers() || k.text == 'X';
        if (k.key == Qt::Key_Z && k.mods == Qt::ControlModifier) {
          name = "Ctrl+Z";
          if (canUndo) expected = m.Undo.back(), kind = Undone;
        } else if (k.key == Qt::Key_Z) {
          name = "Ctrl+Shift+Z";
          if (canRedo) expected = *m.Redo, kind = Redone;
        } else if (typing && !e->ReadOnlyView()) {
          name = "typing";
          if (value >= 0 && !e->InsertMode() && !e->CaretInCharField() && pos < e->DataSize()) {
            // Overwriting a nibble: the high one on the byte's first column (the second with
            // SwapNibbles).
            const bool high = ((e->Col() - 2) % 2 == 0) != (e->SwapNibbles() != 0);
            const uint8_t old = uint8_t(before[pos]);
            const uint8_t now = high ? uint8_t(value << 4 | (old & 0x0F)) : uint8_t((old & 0xF0) | value);
            expected->data()[pos] = char(now);
            kind = Recorded;
            if (now != old) marked = pos;
          } else {
            expected.reset();  // the keyboard's own rules: taken from the control
          }
        } else if ((k.key == Qt::Key_Delete || k.key == Qt::Key_Backspace) && !e->ReadOnlyView()) {
          name = "deletion";
          expected.reset();
        }
        // The text a real keyboard gives: control characters with Ctrl, none for navigation.
        QTest::sendKeyEvent(QTest::Click, e, k.key, k.text ? QString(QChar(k.text)) : QString(), k.mods);
      } else if (what == 8) {  // Ctrl+wheel zoom
        name = "Ctrl+wheel";
        const QPoint at(100, 40);
        QWheelEvent ev(at, e->viewport()->mapToGlobal(at), QPoint(), QPoint(0, in.Bool() ? 120 : -120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e->viewport(), &ev);
      } else if (what == 9) {  // a click on a data cell, with or without Shift
        name = "click";
        const int col = in.Range(2, e->ColCount() - 1), row = in.Range(2, std::min(e->RowCount() - 1, 8));
        const QRect r = e->CellRect(col, row);
        if (!r.isEmpty())
          QTest::mouseClick(e->viewport(), Qt::LeftButton, in.Bool() ? Qt::ShiftModifier : Qt::KeyboardModifiers(),
                            r.center());
      } else if (what == 10) {  // layout settings
        name = "layout";
        switch (in.Range(0, 5)) {
          case 0: e->SetBytesPerRow(in.Range(1, 40)); break;
          case 1: e->SetUnicodeChars(in.Bool()); break;
          case 2: e->SetBytesPerUnit(1 << in.Range(0, 3)); break;
          case 3: e->SetBytesPerColumn(in.Range(1, 8)); break;
          case 4: e->SetSwapNibbles(in.Bool()); break;
          case 5: e->SetTranslation(TKorHTranslationKind(in.Range(0, 5))); break;
        }
      } else if (what == 11) {  // edit settings
        name = "edit settings";
        switch (in.Range(0, 3)) {
          case 0: e->SetReadOnlyView(in.Bool()); break;
          case 1: e->SetNoSizeChange(in.Bool()); break;
          case 2: e->SetAllowInsertMode(in.Bool()); break;
          case 3: e->SetInsertMode(in.Bool()); break;
        }
      } else {  // the editing primitives
        const QByteArray bytes = in.Bytes(6);
        const int32_t size = int32_t(before.size());
        const bool moveCaret = in.Bool();
        kind = Recorded;
        switch (what) {
          case 12: {
            name = "InsertBuffer";
            const int32_t pos = in.Range(0, size);
            expected->insert(pos, bytes);
            e->InsertBuffer(bytes.constData(), int32_t(bytes.size()), pos, {}, moveCaret);
            break;
          }
          case 13: {
            name = "ReplaceSelection";
            if (e->SelectionLength() == 0) {
              expected->insert(e->CaretPosition(), bytes);
            } else {
              int32_t length = e->SelectionLength();
              int32_t count = int32_t(bytes.size());
              if (e->NoSizeChangeInEffect()) length = count = std::min(length, count);
              expected->replace(e->SelectionStart(), length, bytes.left(count));
            }
            e->ReplaceSelection(bytes.constData(), int32_t(bytes.size()), {}, moveCaret);
            break;
          }
          case 14: {
            name = "ReplaceRange";
            const int32_t pos = in.Range(0, size + 1);  // one past the end is refused
            const int32_t askedOld = in.Range(0, 8);
            if (pos > size) {
              e->ReplaceRange(bytes.constData(), pos, askedOld, int32_t(bytes.size()), {}, moveCaret);
              FUZZ_CHECK(false, "ReplaceRange accepted position %d of %d bytes", pos, size);
            }
            int32_t oldCount = askedOld, newCount = int32_t(bytes.size());
            if (oldCount > size - pos) {
              if (newCount == oldCount) newCount = size - pos;
              oldCount = size - pos;
            }
            if (e->NoSizeChangeInEffect()) oldCount = newCount = std::min(oldCount, newCount);
            expected->replace(pos, oldCount, bytes.left(newCount));
            const int32_t written =
                e->ReplaceRange(bytes.constData(), pos, askedOld, int32_t(bytes.size()), {}, moveCaret);
            FUZZ_CHECK(written == newCount, "ReplaceRange wrote %d, expected %d", written, newCount);
            break;
          }
          case 15: {
            name = "SetSelection + DeleteSelection";
            if (size > 0) {
              const int32_t a = in.Range(0, size - 1), b = in.Range(0, size - 1);
              e->SetSelection(a, b);
            }
            if (e->SelectionLength() > 0)
              expected->remove(e->SelectionStart(), e->SelectionLength());
            else if (e->CaretPosition() < size)
              expected->remove(e->CaretPosition(), 1);
            e->DeleteSelection({});
            break;
          }
        }
      }
    } catch (const Exception& error) {
      raised = true;
      FUZZ_CHECK(!error.Message().isEmpty(), "%s raised an exception without a message", name);
      fuzz::LastShownException() = error.Message();
    }
    QCoreApplication::sendPostedEvents();
    const QByteArray after = Data(e);
    const int32_t nowRecords = e->UndoStorage().RecordCount();
    if (fuzz::Tracing())
      std::fprintf(stderr, "%d %s: %s -> %s, records %d -> %d, caret %d, insert %d, unicode %d, %d/row, sel %d..%d%s\n",
                   step, name, before.toHex().constData(), after.toHex().constData(), records, nowRecords,
                   e->CaretPosition(), e->InsertMode(), e->UnicodeChars(), e->BytesPerRow(), e->SelectionStart(),
                   e->SelectionEnd(), raised || !fuzz::LastShownException().isEmpty() ? " (raised)" : "");

    if (raised || !fuzz::LastShownException().isEmpty()) {
      // A refused step changes nothing. (Ctrl+wheel and the layout setters refuse values the
      // layout cannot take; the gate refuses edits under the size lock or on empty data.)
      FUZZ_CHECK(after == before, "%s raised (%s) but changed the data", name, qPrintable(fuzz::LastShownException()));
      FUZZ_CHECK(nowRecords == records, "%s raised but changed the undo stack", name);
      CheckState(e, m, name);
      continue;
    }
    switch (kind) {
      case Undone:
        FUZZ_CHECK(after == *expected, "undo did not bring back the data before the step");
        FUZZ_CHECK(nowRecords == records - 1, "undo left %d records of %d", nowRecords, records);
        m.Redo = before;
        m.Undo.pop_back();
        m.Data = after;
        break;
      case Redone:
        FUZZ_CHECK(after == *expected, "redo did not make the undone step again");
        m.Undo.push_back(before);
        m.Redo.reset();
        m.Data = after;
        break;
      default:
        if (expected) FUZZ_CHECK(after == *expected, "%s: data differs from the model", name);
        if (marked >= 0)
          FUZZ_CHECK(e->IsByteChanged(marked), "%s: the overwritten byte %d is not marked", name, marked);
        if (nowRecords == records + 1) {
          // A recorded step: the history grows by the data before it, the redo step is gone.
          m.Undo.push_back(before);
          m.Redo.reset();
        } else {
          FUZZ_CHECK(nowRecords == records, "%s: %d records after %d", name, nowRecords, records);
          FUZZ_CHECK(after == before, "%s changed the data without recording it", name);
        }
        m.Data = after;
        break;
    }
    CheckState(e, m, name);
  }
  return 0;
}
