#pragma once
// Writes the topic catalog "|CATALOG": a 40-byte header and one fixed-size record per topic.

#include <cstdint>
#include <vector>

namespace tb::builder {

// Records of `recordSize` bytes each, numbered from `first`; version 8.
std::vector<uint8_t> WriteCatalog(uint16_t recordSize, uint32_t first, const std::vector<std::vector<uint8_t>>& records);
// The usual catalog: one 4-byte TopicAddress per topic, from topic 0.
std::vector<uint8_t> WriteAddressCatalog(const std::vector<uint32_t>& topicAddresses);

}  // namespace tb::builder
