#pragma once
// A title set written out as a static web site that any browser opens from disk: one page per
// topic ("t<number>.html", both regions, fonts as CSS classes, tables, pictures as PNG files
// with image maps, jumps as links, popups as notes at the foot of the page), "index.html" with
// the contents list, "topics.html" with every topic title by volume, and "search.html" that finds
// words in the browser (its script and "search-data.js" are the only scripts written).
//
// Every file name written comes from a topic or picture number, never from title data, so
// nothing lands outside the output folder; every text from the title is converted from
// Windows-1252 and escaped, so no title can put markup or script into a page.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tb::exporter {

struct ExportSummary {
  size_t pages = 0;     // topic pages written
  size_t pictures = 0;  // PNG files written
  std::vector<std::string> warnings;  // what could not be exported, for the user
};

// Exports the title set in `setDir` (its title file is `titleFile`) into `outDir`, which is
// made when missing. False with `error` set when the title cannot be read or a file cannot be
// written; a topic or picture that is damaged is left out with a warning instead.
bool ExportTitleSet(const std::filesystem::path& titleFile, const std::filesystem::path& setDir,
                    const std::filesystem::path& outDir, ExportSummary* summary, std::string* error);

// Windows-1252 text as UTF-8 with &, <, >, " and ' escaped; control characters other than
// the tab are dropped. Safe in element content and in quoted attribute values.
std::string HtmlText(std::string_view cp1252);

}  // namespace tb::exporter
