#pragma once
// Reader of the topic catalog "|CATALOG": a fixed-size record per topic.
//
// | off | size | meaning                     |
// |-----|------|-----------------------------|
// | 0   | 2    | magic 0x1111                |
// | 2   | 2    | version, 7 or 8             |
// | 4   | 2    | record size                 |
// | 6   | 4    | number of records           |
// | 10  | 4    | number of the first record  |
// | 40  |      | the records, consecutive    |
//
// Record n (first <= n < first + count) lies at 40 + (n - first) × size. Reads go through a
// window of 100 records.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/status.h"
#include "fts/search_file.h"

namespace tb::fts {

constexpr uint16_t kCatalogMagic = 0x1111;
constexpr uint32_t kCatalogHeaderSize = 40;
constexpr uint32_t kCatalogWindow = 100;

class Catalog {
 public:
  // ERR_BAD_OPERATOR for a file that is not a catalog, ERR_BAD_FORMAT for another version.
  static Result<std::unique_ptr<Catalog>> open(std::unique_ptr<SearchFile> file);

  // Copies record n into `out` (at most recordSize bytes); ERR_CATALOG_RANGE outside the records.
  Status record(uint32_t n, std::span<uint8_t> out);
  uint32_t recordCount() const { return count_; }
  uint32_t firstRecord() const { return first_; }
  uint16_t recordSize() const { return size_; }
  uint32_t windowLoads() const { return loads_; }

 private:
  Catalog(std::unique_ptr<SearchFile> file, uint16_t size, uint32_t count, uint32_t first)
      : file_(std::move(file)), size_(size), count_(count), first_(first) {}
  std::unique_ptr<SearchFile> file_;
  uint16_t size_;
  uint32_t count_, first_;
  std::vector<uint8_t> window_;
  uint32_t windowStart_ = 0, windowCount_ = 0;
  uint32_t loads_ = 0;
};

}  // namespace tb::fts
