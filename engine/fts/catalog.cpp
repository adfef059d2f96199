/*
 * Gives access by number to the fixed-size records of a catalog file. Opening checks the header
 * against the file size, so later reads can rely on the count and record size. Lookups go through
 * one window of consecutive records, which makes ascending access cheap; a lookup outside it
 * replaces the window.
 */
#include "fts/catalog.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/byte_cursor.h"
#include "fts/search_error.h"

namespace tb::fts {

Result<std::unique_ptr<Catalog>> Catalog::open(std::unique_ptr<SearchFile> file) {
  if (!file) return Fail(ERR_NO_FILE, "|CATALOG not open");
  std::array<uint8_t, 14> raw{};
  if (file->size() < kCatalogHeaderSize) return Fail(ERR_READ, "|CATALOG shorter than its header");
  if (Status s = file->readAt(0, raw); !s) return s;
  ByteCursor c(raw.data(), raw.size());
  uint16_t magic = c.u16(), version = c.u16(), size = c.u16();
  uint32_t count = c.u32(), first = c.u32();
  if (magic != kCatalogMagic) return Corrupt(ERR_BAD_OPERATOR, "|CATALOG: not a catalog");
  if (version != 7 && version != 8) return Corrupt(ERR_BAD_FORMAT, "|CATALOG: version " + std::to_string(version));
  if (size == 0) return Corrupt(ERR_BAD_OPERATOR, "|CATALOG: record size 0");
  // Records the file does not hold are not records: a damaged count must not promise them.
  uint64_t held = (file->size() - kCatalogHeaderSize) / size;
  if (count > held) return Corrupt(ERR_BAD_OPERATOR, "|CATALOG: more records than the file holds");
  // The highest record number, first + count - 1, must still fit in 32 bits.
  if (uint64_t(first) + count > UINT32_MAX + uint64_t(1)) return Corrupt(ERR_BAD_OPERATOR, "|CATALOG: record range");
  return std::unique_ptr<Catalog>(new Catalog(std::move(file), size, count, first));
}

Status Catalog::record(uint32_t n, std::span<uint8_t> out) {
  // Testing n < first_ first keeps the subtraction from wrapping; with first_ 1 and count_ 3,
  // numbers 1 to 3 pass.
  if (n < first_ || n - first_ >= count_) return Fail(ERR_CATALOG_RANGE, "catalog record " + std::to_string(n));
  uint32_t i = n - first_;
  if (window_.empty() || i < windowStart_ || i >= windowStart_ + windowCount_) {
    // The window starts at the record asked for and is cut short at the last one, so stepping back
    // by one record reads again.
    uint32_t k = std::min(kCatalogWindow, count_ - i);
    window_.assign(size_t(k) * size_, 0);
    windowCount_ = 0;
    if (Status s = file_->readAt(kCatalogHeaderSize + uint64_t(i) * size_, window_); !s) {
      // An empty window forces the next call to read afresh instead of serving the zeroed buffer.
      window_.clear();
      return s;
    }
    windowStart_ = i;
    windowCount_ = k;
    ++loads_;
  }
  // A shorter out receives only the record's beginning; in a longer one the bytes past the record
  // are left untouched.
  size_t n_ = std::min<size_t>(out.size(), size_);
  std::memcpy(out.data(), window_.data() + size_t(i - windowStart_) * size_, n_);
  return Status::success();
}

}  // namespace tb::fts
