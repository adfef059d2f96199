#include "cli/fts_tables.h"
#include "cli/open_title.h"

#include "fts/title_tables.h"
#include "title/title_state.h"

namespace tb::cli {

FtsTables::~FtsTables() {
  if (title_) TitleClose(title_);
}

bool FtsTables::open(const Args& args, std::string* message) {
  if (args.positional.empty()) {
    *message = "no title given";
    return false;
  }
  if (args.positional[0] == "-") {
    fts::TitleTableSource source;
    source.breakerRecords = {"0 0 FBreakWords  ", "1 0 FBreakAndStemWords  ", "2 0 FBreakDate  ",
                             "3 0 FBreakTime  ",  "4 0 FBreakNumber  ",        "5 0 FBreakEpoch  "};
    auto table = fts::LoadBreakerTable(source);
    if (!table) {
      *message = "built-in tables: " + table.status().where;
      return false;
    }
    own_ = std::move(table.value());
    breakers = own_.get();
    operators = &fts::DefaultOpTable();
    return true;
  }
  TitlePtr opened = OpenTitleFor(args.positional[0], args.text(0), message);
  if (!opened) return false;
  title_ = opened.release();
  breakers = fts::TitleWordBreakers(title_);
  operators = fts::TitleOperators(title_);
  if (!breakers || !operators) {
    *message = std::string("the title's ") + (breakers ? "operator table" : "word-breaker table") +
               " cannot be loaded (an unknown breaker, or a damaged table or stop list)";
    return false;
  }
  return true;
}

}  // namespace tb::cli
