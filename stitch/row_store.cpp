/*
 * Stores rows in fixed chunks that can be added at either end. Growing never moves a chunk's
 * pixels, so pointers from Row stay valid until Start or until the store is replaced or destroyed.
 */
#include "stitch/row_store.h"

#include <cstring>

namespace stitch {
namespace {

// Rounds down for negative rows too: -1 / 64 gives -1, so the base becomes -64, where plain
// division would put it at 0, below the row.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void RowStore::Start(int at) {
  chunks.clear();
  base = FloorDiv(at, kChunkRows) * kChunkRows;
  top = end = at;
  // The chunk that `at` falls in; the others come as rows reach past it.
  chunks.emplace_back(new uint32_t[static_cast<size_t>(kChunkRows) * width]);
}

uint32_t* RowStore::Slot(int r) {
  const int offset = r - base;
  return chunks[static_cast<size_t>(offset / kChunkRows)].get() +
         static_cast<size_t>(offset % kChunkRows) * width;
}

const uint32_t* RowStore::Row(int r) const {
  const int offset = r - base;
  return chunks[static_cast<size_t>(offset / kChunkRows)].get() +
         static_cast<size_t>(offset % kChunkRows) * width;
}

void RowStore::Append(const uint32_t* row) {
  if (end - base == static_cast<int>(chunks.size()) * kChunkRows)
    chunks.emplace_back(new uint32_t[static_cast<size_t>(kChunkRows) * width]);
  std::memcpy(Slot(end), row, static_cast<size_t>(width) * sizeof(uint32_t));
  ++end;
}

void RowStore::Prepend(const uint32_t* row) {
  // No room above: the new chunk and the lowered base go together, or Slot would find the wrong
  // rows.
  if (top == base) {
    chunks.emplace_front(new uint32_t[static_cast<size_t>(kChunkRows) * width]);
    base -= kChunkRows;
  }
  --top;
  std::memcpy(Slot(top), row, static_cast<size_t>(width) * sizeof(uint32_t));
}

}  // namespace stitch
