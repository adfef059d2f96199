/*
 * Hands arbitrary bytes, given directly or read from disk, to the builder as an internal file; a
 * failed read returns its status before anything is added.
 */
#include "builder/baggage_writer.h"

#include "builder/file_io.h"

namespace tb::builder {

void AddBaggage(TitleSetBuilder& builder, std::string name, std::vector<uint8_t> bytes) {
  builder.addInternalFile(std::move(name), std::move(bytes));
}

Status AddBaggageFromDisk(TitleSetBuilder& builder, std::string name, const std::filesystem::path& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) return bytes.status();
  AddBaggage(builder, std::move(name), std::move(*bytes));
  return Status::success();
}

}  // namespace tb::builder
