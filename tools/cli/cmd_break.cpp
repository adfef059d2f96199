// tomebox-cli break TITLE DTYPE TEXT: the words and index terms a title's breaker makes of a text.

#include <cstdio>

#include "cli/command.h"
#include "cli/fts_tables.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

// Runs one text through a title's breaker and prints the resulting words, index terms and offsets.
// The arguments are checked first, then the tables are opened and the data type is tested for a
// breaker before FtsBreak fills the term list. On a breaking error the two output forms differ:
// JSON prints only an error object, while plain text prints the terms gathered so far and then
// fails.
int RunBreak(const Args& args) {
  if (args.positional.size() != 3) return Fail("usage: tomebox-cli break TITLE DTYPE TEXT [--json]");
  FtsTables tables;
  std::string message;
  if (!tables.open(args, &message)) return Fail(message);
  const std::string& d = args.positional[1];
  // The length and digit tests must come before std::stoul, which throws on text without a number
  // and on values out of range. With at most two digits, "07" is accepted as 7 and "-1" is
  // refused.
  if (d.empty() || d.size() > 2 || d.find_first_not_of("0123456789") != std::string::npos || std::stoul(d) >= size_t(diag::FTS_DATA_TYPES))
    return Fail("DTYPE must be a data type from 0 to 16");
  const int dataType = int(std::stoul(d));
  if (!diag::FtsHasBreaker(tables.get(), dataType)) return Fail("the title has no breaker for data type " + d);

  std::vector<diag::BrokenWord> terms;
  const int rc = diag::FtsBreak(tables.get(), dataType, args.text(2), &terms);

  if (args.json) {
    if (rc) {
      Json doc = Json::object();
      doc.set("error", rc);
      PrintJson(doc);
      return 1;
    }
    Json list = Json::array();
    // Raw words and terms go through Json::text, while the plain output converts them from code
    // page 1252 to UTF-8 itself.
    for (const diag::BrokenWord& t : terms) {
      Json item = Json::object();
      item.set("raw", Json::text(t.raw));
      item.set("term", Json::text(t.term));
      item.set("offset", t.offset);
      list.push(std::move(item));
    }
    PrintJson(list);
    return 0;
  }
  for (const diag::BrokenWord& t : terms)
    std::printf("%u\t%s\t%s\n", t.offset, Cp1252ToUtf8(t.raw).c_str(), Cp1252ToUtf8(diag::FtsDescribeTerm(t.term)).c_str());
  // Reported after the loop, so the user can see how far the breaker got.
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
