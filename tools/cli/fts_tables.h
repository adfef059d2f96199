#pragma once
// The full-text tables for the break and parse commands: those of a title, or with "-" in
// place of the title the built-in ones.

#include <memory>
#include <string>

#include "cli/command.h"
#include "fts/breaker_table.h"

namespace tb {
struct Title;
}

namespace tb::cli {

// Breakers of "-": data type 0 FBreakWords, 1 FBreakAndStemWords, 2 FBreakDate, 3 FBreakTime,
// 4 FBreakNumber, 5 FBreakEpoch, over the built-in character table; the built-in operators.
class FtsTables {
 public:
  FtsTables() = default;
  FtsTables(const FtsTables&) = delete;
  FtsTables& operator=(const FtsTables&) = delete;
  ~FtsTables();

  // False with a message for the user when the title cannot be opened or its tables loaded.
  bool open(const Args& args, std::string* message);

  const fts::WordBreakerTable* breakers = nullptr;
  const fts::OpTable* operators = nullptr;

 private:
  Title* title_ = nullptr;
  std::unique_ptr<fts::WordBreakerTable> own_;
};

}  // namespace tb::cli
