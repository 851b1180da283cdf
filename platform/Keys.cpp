/*
 * Keeps one application-wide record of the held modifiers, mouse buttons and keys, and translates
 * Qt key codes into Windows virtual-key codes. NoteKey and NoteMouse write the shared globals;
 * IsKeyDown, IsMouseButtonDown and CurrentShiftState read them. The globals are fed by the
 * application event filter once InstallInputTracker has run with an application object, and by
 * widgets calling the Note functions directly. A key whose code translates to 0 is never tracked
 * in gKeysDown.
 */
#include "platform/Keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <bitset>

namespace vexa {

namespace {

// ---- input state -----------------------------------------------------------------------------

Qt::KeyboardModifiers gModifiers;
Qt::MouseButtons gButtons;
// Indexed by virtual-key code. Every code QtKeyToVirtualKey returns lies below 256, the highest
// being VK_OEM_7 (0xDE).
std::bitset<256> gKeysDown;

void NoteKey(const QKeyEvent& e, bool down) {
  Qt::KeyboardModifiers mods = e.modifiers();
  // The event of a modifier key itself carries the state before it; the key is down after a
  // press and up after a release.
  auto adjust = [&](int key, Qt::KeyboardModifier flag) {
    if (e.key() == key) mods = down ? (mods | flag) : (mods & ~Qt::KeyboardModifiers(flag));
  };
  adjust(Qt::Key_Shift, Qt::ShiftModifier);
  adjust(Qt::Key_Control, Qt::ControlModifier);
  adjust(Qt::Key_Alt, Qt::AltModifier);
  gModifiers = mods;
  // A code of 0 means the key has no virtual key, so bit 0 is left alone.
  const uint16_t vk = KeyEventToVirtualKey(e);
  if (vk) gKeysDown[vk] = down;
}

void NoteMouse(const QMouseEvent& e) {
  gModifiers = e.modifiers();
  gButtons = e.buttons();
}

// Follows key and mouse state through every event of the application, so that IsKeyDown and
// IsMouseButtonDown also know about presses and releases that went to other widgets.
class InputTracker : public QObject {
public:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Releases flagged as auto-repeat are skipped: the key is still held, and clearing its bit
        // would report it up between repeats. Repeated presses only set the bit again.
        if (!(e->type() == QEvent::KeyRelease && k->isAutoRepeat())) NoteKey(*k, e->type() == QEvent::KeyPress);
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      // Moves also carry the current buttons and modifiers, so a missed press or release is
      // corrected by the next move.
      case QEvent::MouseMove: NoteMouse(*static_cast<QMouseEvent*>(e)); break;
      case QEvent::ApplicationDeactivate:
        // Whatever is pressed from now on goes to another program.
        gModifiers = Qt::NoModifier;
        gButtons = Qt::NoButton;
        gKeysDown.reset();
        break;
      default: break;
    }
    // Returning false lets every event go on to its target; the filter only watches.
    return false;
  }
};

}  // namespace

void InstallInputTracker() {
  static QPointer<InputTracker> tracker;
  // The QPointer turns null once the tracker is destroyed along with its application, so a later
  // call installs a new one; without an application nothing is installed.
  if (tracker || !QCoreApplication::instance()) return;
  tracker = new InputTracker;
  // Parented to the application, which owns it and deletes it.
  tracker->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(tracker);
}

void NoteKeyEvent(const QKeyEvent& event, bool down) { NoteKey(event, down); }

void NoteMouseEvent(const QMouseEvent& event) { NoteMouse(event); }

void NoteModifiers(Qt::KeyboardModifiers modifiers) { gModifiers = modifiers; }

TShiftState CurrentShiftState() { return ShiftStateOf(gModifiers); }

bool IsKeyDown(int vk) {
  switch (vk) {
    // Shift, Ctrl and Alt are answered from the modifier flags rather than the bitset, because
    // those flags are also updated by mouse and wheel events.
    case VK_SHIFT: return gModifiers.testFlag(Qt::ShiftModifier);
    case VK_CONTROL: return gModifiers.testFlag(Qt::ControlModifier);
    case VK_MENU: return gModifiers.testFlag(Qt::AltModifier);
    // The range check keeps indexes outside the bitset from being read.
    default: return vk >= 0 && vk < 256 && gKeysDown[vk];
  }
}

bool IsMouseButtonDown(TMouseButton button) {
  switch (button) {
    case mbLeft: return gButtons.testFlag(Qt::LeftButton);
    case mbRight: return gButtons.testFlag(Qt::RightButton);
    case mbMiddle: return gButtons.testFlag(Qt::MiddleButton);
  }
  // Reached only for a value outside the enum.
  return false;
}

// Example: Ctrl and Shift with the left button held give ssShift | ssCtrl | ssLeft = 0x0D.
// ssDouble is never set here.
TShiftState ShiftStateOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

uint16_t QtKeyToVirtualKey(int k, bool keypad) {
  if (keypad) {
    // Keypad 7 gives VK_NUMPAD0 + 7 = 0x67. Keypad keys that are not matched here, such as Enter
    // and the arrows, fall through to the ordinary mapping below.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (k - Qt::Key_0));
    switch (k) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint16_t>('0' + (k - Qt::Key_0));
  // Key_F5 gives VK_F1 + 4 = 0x74 (VK_F5). F13 to F24 continue up to 0x87 without named constants.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Punctuation keys of the US layout, shifted or not.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    // Outside the keypad, comma and period map to their OEM codes rather than VK_DECIMAL.
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    // Shifted digits of the US layout.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // Unmapped keys give 0, which NoteKey skips.
    default: return 0;
  }
}

uint16_t KeyEventToVirtualKey(const QKeyEvent& e) {
  // The keypad flag decides whether the numpad table is tried first.
  return QtKeyToVirtualKey(e.key(), e.modifiers().testFlag(Qt::KeypadModifier));
}

}  // namespace vexa
