#pragma once
// Writer of "tips.txt": one tip per line, CR LF line ends. Lines that begin with a blank or ";"
// are comments to the reader (they are skipped when tips are shown).

#include <string>
#include <vector>

namespace tb::builder {

std::string WriteTips(const std::vector<std::string>& lines);

}  // namespace tb::builder
