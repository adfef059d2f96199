// The full-text index reader and evaluation over arbitrary bytes.
//
// Input: the first 56 bytes are the index header (padded with zeros to 2,048 bytes); the rest
// are the pages, the last one padded with 0xFF to 4,096 bytes, so that a small input still
// forms whole pages with an end-of-chain link.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fts/evaluate.h"
#include "fts/hit_list.h"
#include "fts/index_file.h"
#include "fts/search_file.h"

using namespace tb::fts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t head = std::min<size_t>(size, 56);
  std::vector<uint8_t> bytes(kIndexHeaderSize, 0);
  std::copy(data, data + head, bytes.begin());
  bytes.insert(bytes.end(), data + head, data + size);
  size_t tail = (bytes.size() - kIndexHeaderSize) % kIndexPageSize;
  if (tail || bytes.size() == kIndexHeaderSize) bytes.resize(bytes.size() + kIndexPageSize - tail, 0xFF);

  auto index = IndexFile::open(MemorySearchFile(std::move(bytes)));
  if (!index.ok()) return 0;
  IndexFile& ix = **index;
  (void)ix.forEachEntry([](std::string_view, uint32_t, Postings&&) { return tb::Status::success(); });

  auto a = SearchNode::makeTerm("a");
  auto any = SearchNode::makeTerm("?*");
  auto range = SearchNode::makeRange("0", "z");
  auto tree = SearchNode::makeOp(
      OP_OR, SearchNode::makeOp(OP_NEAR, SearchNode::makeTerm("a*"), SearchNode::makeTerm("*e")),
      SearchNode::makeOp(OP_NOT, SearchNode::makeOp(OP_PHRASE, SearchNode::makeTerm("b?"), SearchNode::makeTerm("c", 11)),
                     SearchNode::makeOp(OP_AND, SearchNode::makeTerm("d"), SearchNode::makeRange("e", "m"))));
  for (const SearchNode* q : {a.get(), any.get(), range.get(), tree.get()}) {
    EvalParams p;
    p.maxRecords = 1 << 20;
    auto r = Evaluate(ix, *q, p);
    if (r.has_value()) (void)HitList::make(std::move(*r), ix.header().topicCount, false);
  }
  return 0;
}
