/*
 * Chooses the full-text tables for a command: the built-in ones for "-", otherwise those of a
 * title, whose handle is kept as long as the tables.
 */
#include "cli/fts_tables.h"
#include "cli/open_title.h"

namespace tb::cli {

bool FtsTables::open(const Args& args, std::string* message) {
  if (args.positional.empty()) {
    *message = "no title given";
    return false;
  }
  if (args.positional[0] == "-") {
    tables_ = diag::FtsTablesBuiltIn(message);
    return bool(tables_);
  }
  title_ = OpenTitleFor(args.positional[0], args.text(0), message);
  if (!title_) return false;
  tables_ = diag::FtsTablesOfTitle(title_.get(), message);
  return bool(tables_);
}

}  // namespace tb::cli
