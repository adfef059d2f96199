/*
 * Builds JSON values held in a variant and writes them out as text. push() and set() turn a value
 * into an array or object when needed; dump() starts dumpTo() at depth 0, which recurses through
 * the containers. Bytes from 0x80 up are written unchanged, so Windows-1252 strings have to enter
 * through text().
 */
#include "cli/json.h"

#include <cstdio>

#include "common/cp1252.h"

namespace tb::cli {
namespace {

void Escape(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

void Newline(std::string& out, int indent, int depth) {
  // An indent of 0 or less puts the whole document on one line.
  if (indent <= 0) return;
  out += '\n';
  out.append(size_t(indent * depth), ' ');
}

}  // namespace

Json Json::text(std::string_view cp1252) { return Json(Cp1252ToUtf8(cp1252)); }

Json& Json::push(Json v) {
  // Any value of another type is discarded here. The reference returned below holds only until the
  // array grows again.
  if (!std::holds_alternative<Array>(v_)) v_ = Array{};
  auto& a = std::get<Array>(v_);
  a.push_back(std::move(v));
  return a.back();
}

Json& Json::set(std::string key, Json v) {
  if (!std::holds_alternative<Object>(v_)) v_ = Object{};
  auto& o = std::get<Object>(v_);
  // A linear search keeps keys unique and in order of insertion; setting a key again replaces its
  // value in place.
  for (auto& [k, val] : o)
    if (k == key) return val = std::move(v);
  o.emplace_back(std::move(key), std::move(v));
  return o.back().second;
}

std::string Json::dump(int indent) const {
  std::string out;
  dumpTo(out, indent, 0);
  out += '\n';
  return out;
}

void Json::dumpTo(std::string& out, int indent, int depth) const {
  if (std::holds_alternative<std::nullptr_t>(v_)) {
    out += "null";
  } else if (auto* b = std::get_if<bool>(&v_)) {
    out += *b ? "true" : "false";
  } else if (auto* i = std::get_if<int64_t>(&v_)) {
    out += std::to_string(*i);
  } else if (auto* d = std::get_if<double>(&v_)) {
    char buf[32];
    // Seventeen significant digits are enough to read back the same double, so 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    out += buf;
  } else if (auto* s = std::get_if<std::string>(&v_)) {
    Escape(out, *s);
  } else if (auto* a = std::get_if<Array>(&v_)) {
    if (a->empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (size_t k = 0; k < a->size(); ++k) {
      if (k) out += ',';
      Newline(out, indent, depth + 1);
      (*a)[k].dumpTo(out, indent, depth + 1);
    }
    Newline(out, indent, depth);
    out += ']';
  } else if (auto* o = std::get_if<Object>(&v_)) {
    if (o->empty()) {
      out += "{}";
      return;
    }
    out += '{';
    for (size_t k = 0; k < o->size(); ++k) {
      if (k) out += ',';
      Newline(out, indent, depth + 1);
      Escape(out, (*o)[k].first);
      out += indent > 0 ? ": " : ":";
      (*o)[k].second.dumpTo(out, indent, depth + 1);
    }
    Newline(out, indent, depth);
    out += '}';
  }
}

}  // namespace tb::cli
