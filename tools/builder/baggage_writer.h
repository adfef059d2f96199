#pragma once
// Baggage files: arbitrary files stored as internal files of a title (pictures, data files).
// Their names carry no "|"; readers also find a lower-case name given for an upper-case file.

#include <filesystem>
#include <string>
#include <vector>

#include "builder/title_set_builder.h"
#include "common/status.h"

namespace tb::builder {

// Adds `bytes` as the baggage file `name`.
void AddBaggage(TitleSetBuilder& builder, std::string name, std::vector<uint8_t> bytes);
// Adds the file at `path` as the baggage file `name`.
Status AddBaggageFromDisk(TitleSetBuilder& builder, std::string name, const std::filesystem::path& path);

}  // namespace tb::builder
