// A readable picture of a parsed query, for the command line and for tests.

#include <cstdio>

#include "fts/query.h"

namespace tb::fts {
namespace {

// Bytes below 0x20 become four visible characters, so 0x1F prints as \x1F. Taking each byte as
// unsigned keeps values from 0x80 up out of that branch, and they pass through unchanged.
void Escape(std::string_view s, std::string& out) {
  for (unsigned char c : s) {
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(char(c));
    }
  }
}

// Parentheses go around each operator, so the grouping chosen by the parser shows: a OR b AND c
// prints as ((a OR b) AND c).
void Describe(const Query& q, int n, std::string& out) {
  if (n < 0) return;
  const QueryNode& node = q.nodes[size_t(n)];
  switch (node.kind) {
    case NodeKind::Empty: out += "<empty>"; return;
    case NodeKind::Operator:
      out += '(';
      Describe(q, node.left, out);
      out += ' ';
      out += OpTokenName(node.op);
      out += ' ';
      Describe(q, node.right, out);
      out += ')';
      return;
    case NodeKind::Term:
      if (node.termKind == TermKind::Range) {
        out += '[';
        out += DescribeTerm(q.words[size_t(node.word)].term);
        out += "..";
        out += DescribeTerm(q.words[size_t(node.upperWord)].term);
        out += ']';
      } else {
        out += DescribeTerm(q.words[size_t(node.word)].term);
      }
      if (node.field) {
        out += '@';
        out += std::to_string(node.field);
      }
      return;
  }
}

}  // namespace

std::string DescribeTerm(std::string_view term) {
  std::string out;
  // Byte 1 marks a typed term and the next byte is its type, printed in decimal: bytes 01 03 give
  // "#3:" before the rest.
  if (term.size() >= 2 && term[0] == '\x01') {
    // Built piecewise: GCC 12 gives a false -Wrestrict for "literal" + std::string at -O3.
    out += '#';
    out += std::to_string(unsigned(uint8_t(term[1])));
    out += ':';
    term.remove_prefix(2);
  }
  Escape(term, out);
  return out;
}

std::string DescribeQuery(const Query& query) {
  std::string out;
  Describe(query, query.root, out);
  return out;
}

}  // namespace tb::fts
