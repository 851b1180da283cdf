#include "platform/KeyRepeat.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vexa {

bool TKeyRepeatGate::Admit(bool AutoRepeat, uint32_t Stamp, double NowMs) {
  if (Stamp == 0) return true;
  // The delay from the stamp to now, plus the unknown offset between the two clocks; the
  // difference is taken modulo 2^32, as the stamps wrap.
  const double whole = std::floor(NowMs);
  const double delay =
      double(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)) - Stamp)) + (NowMs - whole);
  if (!FPlaced || delay < FLeastDelay) FLeastDelay = delay;
  FPlaced = true;
  const double made = NowMs - (delay - FLeastDelay);
  return !(AutoRepeat && made < FBusyUntil);
}

void TKeyRepeatGate::WorkDone(double NowMs) { FBusyUntil = std::max(FBusyUntil, NowMs); }

double TKeyRepeatGate::Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace vexa
