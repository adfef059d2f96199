#pragma once
// The full-text tables for the break and parse commands: those of a title, or with "-" in
// place of the title the built-in ones.

#include <string>

#include "cli/command.h"
#include "tomebox/diagnostics.h"
#include "tomebox/handles.h"

namespace tb::cli {

// Breakers of "-": data type 0 FBreakWords, 1 FBreakAndStemWords, 2 FBreakDate, 3 FBreakTime,
// 4 FBreakNumber, 5 FBreakEpoch, over the built-in character table; the built-in operators.
class FtsTables {
 public:
  // False with a message for the user when the title cannot be opened or its tables loaded.
  bool open(const Args& args, std::string* message);
  diag::FtsTables* get() const { return tables_.get(); }

 private:
  TitlePtr title_;  // declared first: the tables belong to it
  diag::FtsTablesPtr tables_;
};

}  // namespace tb::cli
