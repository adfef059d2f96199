/*
 * Parses JSON text by recursive descent into plain JsonValue structs whose fields tests can read
 * directly. A JsonReader holds the text and one read position; value() picks the kind from the
 * next character and calls itself for nested items, and the small helpers advance the same
 * position. LoadJsonFile covers the usual path from file to tree. Problems that the reader detects
 * itself go through fail(), which throws.
 */
#pragma once
// A small JSON reader for tests that hold the engine against golden expectations
// (expected.json). Header-only; test code only. Throws std::runtime_error on bad input.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tb::test {

// `kind` tells which of the fields below is meaningful; the others keep their defaults. A
// default-made value is null.
struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool b = false;
  double number = 0;
  std::string str;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // Reports the missing key by name, which shows in a failing test what the expectations lack.
  const JsonValue& operator[](const std::string& key) const {
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("no key " + key);
    return it->second;
  }
  const JsonValue& operator[](size_t i) const { return items.at(i); }
  // A member whose value is null still counts as present.
  bool has(const std::string& key) const { return members.count(key) != 0; }
  int64_t integer() const { return int64_t(number); }
  // For anything that is not an array this counts members, so numbers, strings and null give 0.
  size_t size() const { return kind == Array ? items.size() : members.size(); }
};

class JsonReader {
 public:
  // Keeps a reference and no copy, so the text must outlive the reader; a temporary string would
  // be gone before parse() runs.
  explicit JsonReader(const std::string& text) : s_(text) {}
  // Only white space may follow the value, so "1 2" fails.
  JsonValue parse() {
    JsonValue v = value();
    space();
    if (i_ != s_.size()) fail("trailing characters");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("json: ") + what); }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Moves on only if the character matches, which lets callers test for an optional comma or
  // closing bracket without losing their place.
  bool eat(char c) {
    space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail("unexpected character");
  }
  // The ranges decide between one and four bytes; 0x416, for example, becomes D0 96.
  static void utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  uint32_t hex4() {
    if (i_ + 4 > s_.size()) fail("short \\u escape");
    uint32_t v = uint32_t(std::stoul(s_.substr(i_, 4), nullptr, 16));
    i_ += 4;
    return v;
  }
  // White space is skipped before the opening quote only; inside the string every character is
  // kept.
  std::string string() {
    expect('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) fail("bad escape");
      char e = s_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          uint32_t cp = hex4();
          // Joins a surrogate pair into one code point: D834 DD1E gives 0x10000 + (0x34 << 10) +
          // 0x11E = 0x1D11E. hex4() checks that the second escape has its four digits.
          if (cp >= 0xD800 && cp < 0xDC00 && i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
            i_ += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
          }
          utf8(out, cp);
          break;
        }
        default: out += e;
      }
    }
    // The loop also ends when the text runs out, so the closing quote has to be confirmed before
    // stepping over it.
    if (i_ >= s_.size()) fail("unterminated string");
    ++i_;
    return out;
  }
  JsonValue value() {
    space();
    if (i_ >= s_.size()) fail("unexpected end");
    JsonValue v;
    char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.kind = JsonValue::Object;
      // An empty object is settled before the loop, because the loop demands a key each time
      // round. For the same reason a comma before the closing brace fails.
      if (eat('}')) return v;
      do {
        space();
        std::string key = string();
        expect(':');
        // If a key occurs twice, the later value replaces the earlier one.
        v.members[key] = value();
      } while (eat(','));
      expect('}');
    } else if (c == '[') {
      ++i_;
      v.kind = JsonValue::Array;
      if (eat(']')) return v;
      do v.items.push_back(value());
      while (eat(','));
      expect(']');
    } else if (c == '"') {
      v.kind = JsonValue::String;
      v.str = string();
    } else if (s_.compare(i_, 4, "true") == 0) {
      v.kind = JsonValue::Bool;
      v.b = true;
      i_ += 4;
    } else if (s_.compare(i_, 5, "false") == 0) {
      v.kind = JsonValue::Bool;
      i_ += 5;
    } else if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else {
      v.kind = JsonValue::Number;
      // strtod needs a zero-terminated text, which c_str() provides, and it stops at the first
      // character that is not part of the number. If it has not moved, no JSON value starts here.
      const char* start = s_.c_str() + i_;
      char* end = nullptr;
      v.number = std::strtod(start, &end);
      if (end == start) fail("bad value");
      i_ += size_t(end - start);
    }
    return v;
  }

  const std::string& s_;
  size_t i_ = 0;
};

inline JsonValue LoadJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  // The text gets a name of its own because the reader only refers to it; it lives until parse()
  // has returned a tree with its own copies.
  std::string text = ss.str();
  return JsonReader(text).parse();
}

}  // namespace tb::test
