/*
 * Packs each appended row as a variable-length cell count, then for each cell its length followed
 * by its bytes, into blocks of at least 64 KiB added at the back. A row never spans two blocks.
 * Reader walks the blocks and offsets in append order, decoding exactly what Append wrote.
 */
#include "table/detail/row_store.h"

#include <cstring>

namespace table::detail {

namespace {

constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

// Counts 7-bit groups: 127 takes one byte, 128 two and 16384 three.
std::size_t VarintSize(std::size_t value) {
  std::size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

// Low seven bits first, with the high bit set on every byte but the last; 300 becomes 0xAC then
// 0x02.
char* PutVarint(char* out, std::size_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
  return out;
}

// There is no bounds check, so it relies on bytes that PutVarint wrote.
const char* GetVarint(const char* in, std::size_t& value) {
  value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return in;
  }
}

}  // namespace

char* RowStore::Reserve(std::size_t size) {
  // The whole row's size is known first, so it fits in one block; when the last block lacks room a
  // new one starts and the old block's tail stays unused.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < size) {
    // A row larger than a block gets a block of its own.
    const std::size_t capacity = size > kBlockSize ? size : kBlockSize;
    // Left uninitialised, as every byte is written before it is read (not make_unique_for_overwrite,
    // which libc++ 14 lacks).
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[capacity]), capacity, 0});
  }
  Block& block = blocks_.back();
  char* out = block.bytes.get() + block.used;
  block.used += size;
  return out;
}

void RowStore::Append(std::span<const std::string_view> cells) {
  std::size_t size = VarintSize(cells.size());
  for (const std::string_view cell : cells) size += VarintSize(cell.size()) + cell.size();

  char* out = PutVarint(Reserve(size), cells.size());
  for (const std::string_view cell : cells) {
    out = PutVarint(out, cell.size());
    if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
    out += cell.size();
  }
  ++rowCount_;
}

bool RowStore::Reader::Next(std::vector<std::string_view>& cells) {
  // Blocks are skipped once the offset reaches their used size, which also passes over blocks with
  // unused room at their end.
  while (block_ < store_.blocks_.size() && offset_ == store_.blocks_[block_].used) {
    ++block_;
    offset_ = 0;
  }
  if (block_ == store_.blocks_.size()) return false;
  const char* const start = store_.blocks_[block_].bytes.get();
  const char* in = start + offset_;
  std::size_t count = 0;
  in = GetVarint(in, count);
  cells.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = 0;
    in = GetVarint(in, length);
    cells.emplace_back(in, length);
    in += length;
  }
  // The offset is kept relative to the block start for the next call.
  offset_ = static_cast<std::size_t>(in - start);
  return true;
}

}  // namespace table::detail
