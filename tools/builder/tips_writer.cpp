/*
 * Joins the lines, ending each, the last included, with CR LF.
 */
#include "builder/tips_writer.h"

namespace tb::builder {

std::string WriteTips(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace tb::builder
