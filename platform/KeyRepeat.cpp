#include "platform/KeyRepeat.h"

#include <algorithm>
#include <chrono>

namespace vexa {

bool TKeyRepeatGate::Admit(bool AutoRepeat, uint32_t Stamp, double NowMs) {
  if (AutoRepeat && Stamp != 0 && FValid) {
    // How long after the handled press this one was made, against how long the work took.
    const auto madeAfter = static_cast<int32_t>(Stamp - FStamp);
    if (double(madeAfter) < FBusyUntil - FStart) return false;
  }
  FValid = Stamp != 0;
  FStamp = Stamp;
  FStart = FBusyUntil = NowMs;
  return true;
}

void TKeyRepeatGate::WorkDone(double NowMs) { FBusyUntil = std::max(FBusyUntil, NowMs); }

double TKeyRepeatGate::Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace vexa
