// tomebox-cli parse TITLE QUERY [--or] [--near N] [--plain]: the simplified query tree.

#include <cstdio>

#include "cli/command.h"
#include "cli/fts_tables.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

// Recurses through both children of an operator, so the JSON nests exactly as the query tree does.
// A negative index means there is no node and gives a default Json; any other index must lie
// inside q.nodes, since it is used without a range test.
Json NodeJson(const diag::ParsedQueryView& q, int n) {
  if (n < 0) return Json();
  const diag::QueryTreeNode& node = q.nodes[size_t(n)];
  switch (node.kind) {
    case diag::QueryTreeNode::Kind::Empty: {
      Json empty = Json::object();
      empty.set("empty", true);
      return empty;
    }
    case diag::QueryTreeNode::Kind::Operator: {
      Json op = Json::object();
      op.set("op", node.op);
      op.set("left", NodeJson(q, node.left));
      op.set("right", NodeJson(q, node.right));
      return op;
    }
    // A term leaves the switch, and its object is built below; the other two kinds return from
    // inside their case.
    case diag::QueryTreeNode::Kind::Term: break;
  }
  Json term = Json::object();
  term.set("term", Json::text(node.term));
  term.set("kind", node.termKind);
  // Only a range has a second bound, so other terms lack the "upper" key. The string_view makes
  // this a comparison of characters.
  if (std::string_view(node.termKind) == "range") term.set("upper", Json::text(node.upper));
  term.set("field", node.field);
  term.set("dtype", node.dataType);
  term.set("position", node.position);
  return term;
}

int RunParse(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli parse TITLE QUERY [--or] [--near N] [--plain] [--json]");
  FtsTables tables;
  std::string message;
  if (!tables.open(args, &message)) return Fail(message);
  const std::string near = args.value("--near", "0");
  // The order of the tests matters: once the text is known to be one to five digits, std::stoul
  // can neither throw nor overflow. The last test then refuses what five digits still allow, so
  // "65535" passes and "70000" does not.
  if (near.empty() || near.size() > 5 || near.find_first_not_of("0123456789") != std::string::npos || std::stoul(near) > 0xFFFF)
    return Fail("--near takes a number of words from 0 to 65535");

  const std::string text = args.text(1);
  diag::QueryParseOptions options;
  options.defaultOr = args.has("--or");
  options.plainText = args.has("--plain");
  options.nearDistance = uint16_t(std::stoul(near));
  uint16_t errorCode = 0;
  uint32_t errorPosition = 0;
  // A null result means the query was rejected, and only then are errorCode and errorPosition
  // reported.
  auto q = diag::FtsParse(tables.get(), text, options, &errorCode, &errorPosition);

  if (args.json) {
    // With --json a rejected query still puts a document on standard output, so a script has to
    // look at the status 1 or the "error" key.
    if (!q) {
      Json doc = Json::object();
      doc.set("error", errorCode);
      doc.set("position", errorPosition);
      PrintJson(doc);
      return 1;
    }
    Json words = Json::array();
    for (const diag::QueryWordView& w : q->words) {
      Json word = Json::object();
      word.set("term", Json::text(w.term));
      word.set("count", w.count);
      word.set("weight", w.weight);
      words.push(std::move(word));
    }
    Json doc = Json::object();
    doc.set("tree", NodeJson(*q, q->root));
    doc.set("words", std::move(words));
    doc.set("near", q->nearDistance);
    PrintJson(doc);
    return 0;
  }
  if (!q) {
    std::printf("error %u at position %u\n", errorCode, errorPosition);
    return 1;
  }
  std::printf("%s\n", Cp1252ToUtf8(q->described).c_str());
  return 0;
}

CommandRegistration parseCommand({"parse", "parse TITLE QUERY [--or] [--near N] [--plain]",
                                  "the simplified query tree that the title's breakers and operators make of QUERY "
                                  "(default operator AND, --or for OR; --plain: plain-text mode), or the error code "
                                  "and its position in the query. TITLE '-': as for break. --json: {tree, words: "
                                  "[{term, count, weight}], near} with tree nodes {op, left, right}, {term, kind, "
                                  "upper, field, dtype, position} or {empty}; or {error, position}.",
                                  {"--near"}, &RunParse});

}  // namespace
}  // namespace tb::cli
