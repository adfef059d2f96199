/*
 * Whole-file writes and reads that hand stream failures back as a Status; text goes through the
 * byte version, so both kinds of write share one error path.
 */
#include "builder/file_io.h"

#include <fstream>
#include <iterator>

namespace tb::builder {

Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing before the test flushes the buffer, so an error in that last flush also marks the
  // stream as failed.
  out.close();
  if (!out) return Fail(4, "cannot write " + path.string());
  return Status::success();
}

Status WriteFileText(const std::filesystem::path& path, std::string_view text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(3, "cannot open " + path.string());
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tb::builder
