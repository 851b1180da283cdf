#pragma once
// The question a paste or a drop asks when the data comes in several accepted formats: a small
// modal dialog, built in code each time, that lists the formats by name, preselects the one
// chosen last time, and for text lets the user read the text as hex digits.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

#include "hexeditor/DataObject.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vexa {

// The format confirmed the last time the dialog closed with OK, shared by every control of
// the process; -1 (no format) at first.
extern int LastSelectedFormat;

// The name a format is listed under: the fixed name of the standard formats 1 to 16, the
// registered name of the others (trimmed), or the number in parentheses when that is empty.
QString ClipboardFormatDisplayName(uint16_t Format);

class TFormatSelDialog : public QDialog {
  Q_OBJECT

public:
  // A quarter of the screen in each direction, centred on it, captioned "Select data format",
  // with OK and Cancel at the bottom, the "Hex text" box above them and the list on top.
  explicit TFormatSelDialog(QWidget* Parent = nullptr);

  // Lists Formats in order and selects the last confirmed one (or the first); OK is enabled
  // once an item exists.
  void FillList(const TClipFormats& Formats);
  // "Hex text" is enabled while "Text" or "OEM Text" is selected; its tick stays as it is.
  void UpdateCheckBox();
  // The format of the selected item, or -1 when none is selected.
  int SelectedFormat() const;

  QPushButton* OkButton;
  QPushButton* CancelButton;
  QListWidget* FormatList;
  QCheckBox* HexCheckBox;
};

// Asks which of Formats (at least two, listed in this order) to take. HexFlag is in-out: it
// starts the "Hex text" box, and a confirmed "Text" or "OEM Text" stores the box's state in
// it. True with Format set when the user confirmed a format; false (nothing changed) when
// the dialog was cancelled or closed.
bool ShowFormatSelDialog(const TClipFormats& Formats, bool& HexFlag, uint16_t& Format);

// While set, ShowFormatSelDialog shows the dialog without a modal loop and calls this instead;
// the dialog's result when it returns is the answer (tests drive the dialog with it).
extern std::function<void(TFormatSelDialog&)> FormatSelDialogRunner;

}  // namespace vexa
