// The rows stitched so far, numbered along the scrolled content (negative
// above the first frame when the user scrolled up). Kept in chunks, so that
// a picture tens of thousands of rows tall grows without being moved.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace stitch {

class RowStore {
 public:
  explicit RowStore(int width = 0) : width(width) {}

  bool Empty() const { return top == end; }
  int Top() const { return top; }
  int End() const { return end; }
  // Empty again; the next row goes at `at`.
  void Start(int at);
  // Copies `row` (width pixels) to row End() or Top() - 1.
  void Append(const uint32_t* row);
  void Prepend(const uint32_t* row);
  // Row `r` of [Top(), End()).
  const uint32_t* Row(int r) const;

 private:
  static constexpr int kChunkRows = 64;
  uint32_t* Slot(int r);

  int width;
  int top = 0, end = 0;
  int base = 0;  // the row of the first chunk's first row, a multiple of kChunkRows
  std::deque<std::unique_ptr<uint32_t[]>> chunks;
};

}  // namespace stitch
