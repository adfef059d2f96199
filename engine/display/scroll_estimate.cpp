// Scroll-bar positions from addresses and back. Blocks are compressed, so where an address
// lies in a region is estimated from a bytes-per-block figure made from the topic's length.

#include <algorithm>

#include "display/display_state.h"

namespace tb::display {

RegionEstimate EstimateRegion(RecordAddress start, RecordAddress end, int32_t topicLength) {
  RegionEstimate r;
  r.start = start;
  r.end = end;
  if (start == kNoAddress || end == kNoAddress) return r;
  r.blocks = int64_t(RecordBlock(end)) - int64_t(RecordBlock(start));
  if (r.blocks != 0) r.bytesPerBlock = (int64_t(topicLength) + RecordOffset(start) - RecordOffset(end)) / r.blocks;
  r.length = int64_t(RecordOffset(end)) + r.blocks * r.bytesPerBlock - RecordOffset(start);
  return r;
}

int AddressToPosition(const RegionEstimate& r, bool atTop, bool atBottom, const FirstItem& first) {
  if (r.start == kNoAddress || atTop) return 0;
  if (atBottom) return DISPLAY_SCROLL_MAX;
  // A region whose estimate came out empty or negative has no inside positions to report.
  if (r.length <= 0 || first.address == kNoAddress) return 0;
  const int64_t a = first.address;
  int64_t u = int64_t(first.above) * first.recordSize / (first.height ? first.height : 1);
  if (r.bytesPerBlock != 0 && int64_t(RecordOffset(first.address)) + u > r.bytesPerBlock)
    u = r.bytesPerBlock - RecordOffset(first.address);
  int64_t p = int64_t(RecordOffset(first.address)) - RecordOffset(r.start) + u +
              (int64_t(a >> 14) - int64_t(r.start >> 14)) * r.bytesPerBlock;
  p = std::clamp<int64_t>(p, 0, r.length);
  int64_t q = DISPLAY_SCROLL_MAX * p / r.length;
  if (q == 0) q = 1;
  if (q > 32765) q = 32766;
  return int(std::min<int64_t>(q + 1, DISPLAY_SCROLL_MAX));
}

RecordAddress PositionToAddress(const RegionEstimate& r, int position) {
  const int64_t P = std::clamp(position, 0, int(DISPLAY_SCROLL_MAX));
  const int64_t L = std::max<int64_t>(r.length, 0);
  const int64_t f = L <= 131072 ? P * L / DISPLAY_SCROLL_MAX : P * (L / DISPLAY_SCROLL_MAX);
  const int64_t A = r.start;
  int64_t address;
  if (RecordBlock(r.start) == RecordBlock(r.end) || r.bytesPerBlock <= 0) {
    address = (A & ~int64_t(0x3FFF)) | ((A + f) & 0x3FFF);
  } else {
    const int64_t along = (A & 0x3FFF) + f;
    address = ((A >> 14) + along / r.bytesPerBlock) << 14 | (along % r.bytesPerBlock);
  }
  if (address < A) address = A;
  // The end of the shown region (for the scrolling region the topic's end): its last byte, or
  // well inside the block before when the end opens its block.
  const int64_t E = r.end;
  if (address >= E || P > 32765) address = (E & 0x3FFF) ? E - 1 : ((E >> 14) - 1) << 14 | 0x1000;
  if (address < A) address = A;
  return RecordAddress(address);
}

}  // namespace tb::display
