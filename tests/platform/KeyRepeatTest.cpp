// Which presses of a held key the gate drops, from stamps and work times alone.

#include <gtest/gtest.h>

#include <vector>

#include "platform/KeyRepeat.h"

using namespace vexa;

namespace {

// A press (repeat or not, with its window-system stamp, delivered at Now) and whether it is
// handled; or, with Work, the grid finishing some work at Now.
struct Step {
  // When Work is set, the loop calls WorkDone with Now and ignores Repeat, Stamp and Admitted.
  bool Work;
  bool Repeat;
  uint32_t Stamp;
  double Now;
  bool Admitted;
};
// A press that is not a repeat is always expected to be handled, whatever its stamp or delivery
// time.
constexpr Step Press(uint32_t stamp, double now) { return {false, false, stamp, now, true}; }
constexpr Step Repeat(uint32_t stamp, double now, bool admitted) { return {false, true, stamp, now, admitted}; }
// The zero stamp here is never passed to Admit, because Work steps only call WorkDone.
constexpr Step Work(double now) { return {true, false, 0, now, true}; }

struct Case {
  const char* name;
  // Steps run in order against one gate, so each expected result depends on every earlier step in
  // the case.
  std::vector<Step> steps;
};

}  // namespace

TEST(KeyRepeatGate, DropsRepeatsMadeWhileTheGridIsBusy) {
  // In the first case, a press at 5000 whose work ends at 5130 expects repeats stamped 1033 and
  // 1100 to be dropped and the one stamped 1133 to be handled.
  const Case cases[] = {
      {"repeats made during a 130 ms press are dropped, the next one is handled",
       {Press(1000, 5000), Work(5130), Repeat(1033, 5130, false), Repeat(1100, 5131, false), Repeat(1133, 5140, true),
        Work(5150), Repeat(1140, 5151, false), Repeat(1166, 5166, true)}},
      {"the repaint after the press is part of its work",
       {Press(1000, 5000), Work(5010), Work(5040), Repeat(1033, 5041, false), Repeat(1041, 5080, true)}},
      {"a repeat after the work is done is handled",
       {Press(1000, 5000), Work(5002), Repeat(1033, 5033, true), Work(5035), Repeat(1066, 5066, true)}},
      {"presses that are not repeats are never dropped",
       {Press(1000, 5000), Work(5130), Press(1010, 5130), Work(5260), Repeat(1010, 5261, false), Press(1020, 5262)}},
      {"unstamped presses cannot be placed and are handled",
       {Press(0, 5000), Work(5130), Repeat(0, 5131, true), Work(5260), Repeat(1000, 5261, true), Work(5400),
        Repeat(0, 5401, true)}},
      {"stamps wrap at 2^32",
       {Press(0xFFFFFFF0u, 5000), Work(5130), Repeat(0x10, 5131, false), Repeat(0xA0, 5200, true)}},
      {"repeats queued behind other long work are dropped",
       {Press(1000, 5000), Work(5001), Work(7000), Repeat(1660, 7000, false), Repeat(2990, 7001, false),
        Repeat(3001, 7002, true)}},
      {"a press held up by other work is placed by the quickest delivery seen before",
       {Press(500, 4500), Work(4501), Work(7000), Press(1000, 7000), Work(7130), Repeat(1660, 7130, false),
        Repeat(3131, 7131, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new gate, so no case depends on another.
    TKeyRepeatGate gate;
    int index = 0;
    for (const Step& s : c.steps) {
      // The index starts at one and counts Work steps too, so the reported number is the step's
      // position in the list.
      ++index;
      if (s.Work) {
        gate.WorkDone(s.Now);
      } else {
        // Only Admit results are checked here; WorkDone calls are not checked.
        EXPECT_EQ(gate.Admit(s.Repeat, s.Stamp, s.Now), s.Admitted) << "step " << index;
      }
    }
  }
}
