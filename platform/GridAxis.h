#pragma once
// TGridAxis: the sizes of one axis of a grid, stored sparsely so that 10^8 rows cost nothing.

#include <cstdint>
#include <map>
#include <vector>

namespace vexa {

// One axis of the grid: a count of cells with a default size and a sparse set of sizes that
// differ from it, plus the width of the grid line after each shown cell. A cell of size 0 is
// hidden and takes no room, not even for its line. Every query costs O(log n) at most.
class TGridAxis {
public:
  int Count() const { return FCount; }
  void SetCount(int count);
  int DefaultSize() const { return FDefault; }
  // Setting the default discards every individual size.
  void SetDefaultSize(int size);
  int Size(int index) const;
  void SetSize(int index, int size);
  int LineWidth() const { return FLineWidth; }
  void SetLineWidth(int width);
  // Room taken by a cell: its size plus the line after it (0 for a hidden cell).
  int Extent(int index) const;
  // Total room of cells [from, to).
  int64_t Span(int from, int to) const;
  // The cell in [from, to) under pixel offset px measured from the start of cell `from`
  // (the line after a cell belongs to that cell); -1 when there is none.
  int CellAt(int from, int to, int64_t px) const;
  // The last cell c in [from - 1, to - 1] such that cells [from, c] fit into `room` pixels.
  int LastFitting(int from, int to, int64_t room) const;
  // The first cell t in [lo, end] such that cells [t, end) fit into `room`; when even the
  // last cell does not fit, end - 1 (and lo when the range is empty).
  int FirstFittingStart(int lo, int end, int64_t room) const;
  // Number of individually sized cells kept.
  int StoredSizes() const { return static_cast<int>(FSizes.size()); }

private:
  int64_t Position(int index) const;  // Span(0, index)
  void Rebuild() const;

  int FCount = 0;
  int FDefault = 0;
  int FLineWidth = 0;
  std::map<int, int> FSizes;
  // Sorted individual sizes with the running sum of (extent - default extent) before each.
  mutable std::vector<int> FKeys;
  mutable std::vector<int64_t> FDeltaBefore;
  mutable bool FValid = true;
};

}  // namespace vexa
