#pragma once
// Held keys that never pile up work.
//
// While a key is held, the window system repeats its press some 30 times a second, whether or
// not the program keeps up. When one press costs more than the interval (an insertion at the
// front of a gigabyte moves the whole tail), the repeats queue up and the program goes on
// typing long after the key was released. TKeyRepeatGate drops a repeated press that arrived
// while the grid was still busy with the press it handled before (the press itself, and the
// repaints and messages that followed it), or with any other work; the next repeat that
// arrives after the work is done is handled again. Presses that are not repeats are never
// dropped.
//
// "Arrived while busy" is told by the press's time stamp from the window system (milliseconds,
// wrapping at 2^32), whose clock may differ from ours by a constant: the least delay between a
// stamp and its delivery seen so far is taken as that constant (a delivery without waiting), so
// each press's stamp gives the moment it was made on our steady clock. A repeat made before the
// grid's latest work ended is dropped. Presses without a stamp (0) cannot be placed and are
// always handled.

#include <cstdint>

namespace vexa {

class TKeyRepeatGate {
public:
  // A key press delivered at NowMs (steady clock, milliseconds): true when it is to be handled.
  bool Admit(bool AutoRepeat, uint32_t Stamp, double NowMs);
  // The grid finished some work at NowMs (a handled key, a repaint, a message).
  void WorkDone(double NowMs);

  // The steady clock in milliseconds.
  static double Now();

private:
  bool FPlaced = false;    // a stamped press was seen
  double FLeastDelay = 0;  // the least delay from stamp to delivery seen, clock offset included
  double FBusyUntil = 0;   // when the grid's latest work ended
};

}  // namespace vexa
