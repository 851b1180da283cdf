/*
 * Keeps the sizes of one grid axis as a default plus a sparse map of cells that differ from it,
 * and answers offset queries without walking every cell. Setters change the map and clear FValid.
 * The next Position call runs Rebuild, which builds the sorted keys and a running sum of how far
 * each stored cell's extent differs from the default extent. Position then adds that sum, found by
 * binary search, to index × default extent. CellAt, LastFitting and FirstFittingStart
 * binary-search over Position.
 */
#include "platform/GridAxis.h"

#include <algorithm>

namespace vexa {

// ---- TGridAxis ------------------------------------------------------------------------------------------

void TGridAxis::SetCount(int count) {
  count = std::max(0, count);
  if (count == FCount) return;
  if (count < FCount) {
    // Sizes of the removed cells are dropped. Growing needs no rebuild, because new cells take the
    // default size.
    FSizes.erase(FSizes.lower_bound(count), FSizes.end());
    FValid = false;
  }
  FCount = count;
}

void TGridAxis::SetDefaultSize(int size) {
  size = std::max(0, size);
  FDefault = size;
  FSizes.clear();
  FValid = false;
}

int TGridAxis::Size(int index) const {
  auto it = FSizes.find(index);
  return it == FSizes.end() ? FDefault : it->second;
}

void TGridAxis::SetSize(int index, int size) {
  size = std::max(0, size);
  if (index < 0 || index >= FCount) return;
  // A size equal to the default is stored as no entry, which keeps the map sparse.
  if (size == FDefault) {
    if (FSizes.erase(index)) FValid = false;
    return;
  }
  auto [it, inserted] = FSizes.try_emplace(index, size);
  if (!inserted) {
    if (it->second == size) return;
    it->second = size;
  }
  FValid = false;
}

void TGridAxis::SetLineWidth(int width) {
  width = std::max(0, width);
  if (width == FLineWidth) return;
  FLineWidth = width;
  FValid = false;
}

int TGridAxis::Extent(int index) const {
  const int s = Size(index);
  return s > 0 ? s + FLineWidth : 0;
}

void TGridAxis::Rebuild() const {
  FKeys.clear();
  FDeltaBefore.assign(1, 0);
  const int64_t defExtent = FDefault > 0 ? FDefault + FLineWidth : 0;
  for (const auto& [index, size] : FSizes) {
    const int64_t ext = size > 0 ? size + FLineWidth : 0;
    FKeys.push_back(index);
    // Example: default 20 and line width 1 give a default extent of 21. Sizes {3: 0, 7: 40} then
    // give deltas [0, -21, -1].
    FDeltaBefore.push_back(FDeltaBefore.back() + (ext - defExtent));
  }
  FValid = true;
}

int64_t TGridAxis::Position(int index) const {
  if (!FValid) Rebuild();
  index = std::clamp(index, 0, FCount);
  const int64_t defExtent = FDefault > 0 ? FDefault + FLineWidth : 0;
  // n is the number of stored cells below index. With the example above, Position(8) = 8 * 21 - 1
  // = 167.
  const auto n = std::lower_bound(FKeys.begin(), FKeys.end(), index) - FKeys.begin();
  return static_cast<int64_t>(index) * defExtent + FDeltaBefore[static_cast<size_t>(n)];
}

int64_t TGridAxis::Span(int from, int to) const {
  if (to <= from) return 0;
  return Position(to) - Position(from);
}

int TGridAxis::CellAt(int from, int to, int64_t px) const {
  from = std::max(0, from);
  to = std::min(to, FCount);
  if (px < 0 || from >= to) return -1;
  const int64_t base = Position(from);
  // An offset at or past the end of the range hits no cell.
  if (px >= Position(to) - base) return -1;
  // Largest c in [from, to) whose start lies at or before px.
  int lo = from, hi = to - 1;
  while (lo < hi) {
    // Rounding mid up lets lo = mid always make progress.
    const int mid = lo + (hi - lo + 1) / 2;
    if (Position(mid) - base <= px)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

int TGridAxis::LastFitting(int from, int to, int64_t room) const {
  from = std::max(0, from);
  to = std::min(to, FCount);
  // An empty range reports that nothing fits.
  if (from >= to) return from - 1;
  const int64_t base = Position(from);
  // Largest c in [from - 1, to - 1] with cells [from, c] inside room.
  int lo = from - 1, hi = to - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (Position(mid + 1) - base <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

int TGridAxis::FirstFittingStart(int lo, int end, int64_t room) const {
  end = std::min(end, FCount);
  if (end <= lo) return lo;
  const int64_t endPos = Position(end);
  // Smallest t in [lo, end] with cells [t, end) inside room.
  int a = lo, b = end;
  while (a < b) {
    const int mid = a + (b - a) / 2;
    if (endPos - Position(mid) <= room)
      b = mid;
    else
      a = mid + 1;
  }
  // a == end means that not even the last cell fits.
  return a == end ? end - 1 : a;
}

}  // namespace vexa
