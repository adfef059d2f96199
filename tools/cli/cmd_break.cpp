// tomebox-cli break TITLE DTYPE TEXT: the words and index terms a title's breaker makes of a text.

#include <cstdio>

#include "cli/command.h"
#include "cli/fts_tables.h"
#include "common/cp1252.h"
#include "fts/query.h"

namespace tb::cli {
namespace {

struct Term {
  std::string raw, term;
  uint32_t offset;
};

int RunBreak(const Args& args) {
  if (args.positional.size() != 3) return Fail("usage: tomebox-cli break TITLE DTYPE TEXT [--json]");
  FtsTables tables;
  std::string message;
  if (!tables.open(args, &message)) return Fail(message);
  const std::string& d = args.positional[1];
  if (d.empty() || d.size() > 2 || d.find_first_not_of("0123456789") != std::string::npos || std::stoul(d) >= fts::kDataTypes)
    return Fail("DTYPE must be a data type from 0 to 16");
  const fts::BreakerEntry& entry = tables.breakers->entries[std::stoul(d)];
  if (!entry.breaker) return Fail("the title has no breaker for data type " + d);

  std::vector<Term> terms;
  fts::BreakParams p;
  p.charTable = entry.charTable ? entry.charTable : &fts::DefaultCharTable();
  p.stopList = entry.stopList;
  p.callback = [&](std::string_view raw, std::string_view term, uint32_t offset) {
    terms.push_back({std::string(raw), std::string(term), offset});
    return 0;
  };
  const int rc = fts::BreakText(entry.breaker, args.text(2), p);

  if (args.json) {
    if (rc) {
      Json doc = Json::object();
      doc.set("error", rc);
      PrintJson(doc);
      return 1;
    }
    Json list = Json::array();
    for (const Term& t : terms) {
      Json item = Json::object();
      item.set("raw", Json::Text(t.raw));
      item.set("term", Json::Text(t.term));
      item.set("offset", t.offset);
      list.push(std::move(item));
    }
    PrintJson(list);
    return 0;
  }
  for (const Term& t : terms)
    std::printf("%u\t%s\t%s\n", t.offset, Cp1252ToUtf8(t.raw).c_str(), Cp1252ToUtf8(fts::DescribeTerm(t.term)).c_str());
  if (rc) return Fail("breaking failed with error " + std::to_string(rc));
  return 0;
}

CommandRegistration breakCommand({"break", "break TITLE DTYPE TEXT",
                                  "the raw words, index terms and offsets that the title's breaker for data type "
                                  "DTYPE makes of TEXT (text: offset, raw word, term; typed terms shown as "
                                  "#type:digits). TITLE '-': no title; data types 0 words, 1 stemmed words, 2 "
                                  "dates, 3 times, 4 numbers, 5 epoch values, built-in tables. --json: "
                                  "[{raw, term, offset}] or {error}.",
                                  {}, &RunBreak});

}  // namespace
}  // namespace tb::cli
