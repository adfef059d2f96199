#pragma once
// LZSS encoder for topic blocks and the phrase text (the format is described in
// engine/title/lzss.h). Back-references are found with a hash chain over 3-byte prefixes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tb::builder {

// The whole input as one stream.
std::vector<uint8_t> LzssEncode(std::span<const uint8_t> data);

struct LzssBlock {
  size_t consumed = 0;          // input bytes this block holds
  std::vector<uint8_t> packed;  // exactly packedSize bytes unless the block took all input
};

// Packs a prefix of `data` (at most maxData bytes) into one block. Unless the whole input fits,
// the packed stream is exactly packedSize bytes: the reader decodes every byte it reads, so a
// short stream with padding would decode into garbage. It gets there by adding literals,
// turning references back into literals, and as a last resort ending with a lone flag byte.
LzssBlock LzssEncodeBlock(std::span<const uint8_t> data, size_t maxData, size_t packedSize);

}  // namespace tb::builder
