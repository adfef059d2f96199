/*
 * Reads a JSON text into a tree of JsonValue objects by recursive descent. Parse starts at
 * position 0, and ParseValue looks at the first character to choose the kind, calling itself for
 * the members of objects and arrays. The helpers share no state beyond the text and one position
 * passed by reference, which each moves past what it has read. Callers then walk the tree with the
 * accessors, which throw when the value is of another type.
 */
#pragma once
// A small JSON reader for tests that compare against the golden sets' expected.json.
// Strings come back as UTF-8. Throws std::runtime_error on malformed input.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tb::testing {

// One value of any JSON type, held by value, so copying it copies the whole tree below it.
class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue>;

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  // False for a missing key, for a value that is not an object and for a member that is null:
  // {"a": null} has no "a" here.
  bool has(const std::string& key) const {
    auto* o = std::get_if<Object>(&v_);
    return o && o->count(key) && !o->at(key).isNull();
  }
  // Throws std::bad_variant_access if this is not an object and std::out_of_range if the key is
  // missing. A null member is returned like any other.
  const JsonValue& operator[](const std::string& key) const { return std::get<Object>(v_).at(key); }
  const JsonValue& operator[](size_t i) const { return std::get<Array>(v_).at(i); }
  const Array& array() const { return std::get<Array>(v_); }
  const Object& object() const { return std::get<Object>(v_); }
  const std::string& str() const { return std::get<std::string>(v_); }
  // All numbers are stored as double, so integers are exact up to 2^53 and a fraction is cut off
  // towards zero.
  int64_t integer() const { return int64_t(std::get<double>(v_)); }
  bool boolean() const { return std::get<bool>(v_); }

  // Reads one value and returns; text after that value is not examined.
  static JsonValue Parse(const std::string& text) {
    size_t pos = 0;
    JsonValue v = ParseValue(text, pos);
    return v;
  }
  static JsonValue ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }

 private:
  // A fresh value holds monostate, which stands for null.
  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;

  static void Skip(const std::string& s, size_t& p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  // Skips white space before the character it needs, so callers need not do so themselves.
  static void Expect(const std::string& s, size_t& p, char c) {
    Skip(s, p);
    if (p >= s.size() || s[p] != c) throw std::runtime_error(std::string("expected ") + c);
    ++p;
  }
  // Puts 6 bits in each continuation byte and the rest in the lead byte: 0xE9 becomes C3 A9, and
  // 0x20AC becomes E2 82 AC.
  static void PutUtf8(std::string& out, uint32_t cp) {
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
  static uint32_t Hex4(const std::string& s, size_t& p) {
    if (p + 4 > s.size()) throw std::runtime_error("short \\u escape");
    uint32_t v = uint32_t(std::stoul(s.substr(p, 4), nullptr, 16));
    p += 4;
    return v;
  }
  static std::string ParseString(const std::string& s, size_t& p) {
    Expect(s, p, '"');
    std::string out;
    while (p < s.size() && s[p] != '"') {
      char c = s[p++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A text that ends in a backslash leaves the loop, and the Expect for the closing quote then
      // throws.
      if (p >= s.size()) break;
      char e = s[p++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          uint32_t cp = Hex4(s, p);
          // Characters above 0xFFFF come as two escapes, joined here: D83D DE00 gives 0x10000 +
          // (0x3D << 10) + 0x200 = 0x1F600. The length check makes sure a whole second escape is
          // there.
          if (cp >= 0xD800 && cp < 0xDC00 && p + 6 <= s.size() && s[p] == '\\' && s[p + 1] == 'u') {
            p += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4(s, p) - 0xDC00);
          }
          PutUtf8(out, cp);
          break;
        }
        // Quote, backslash and slash stand for themselves after a backslash.
        default: out += e;
      }
    }
    Expect(s, p, '"');
    return out;
  }
  static JsonValue ParseValue(const std::string& s, size_t& p) {
    Skip(s, p);
    if (p >= s.size()) throw std::runtime_error("unexpected end");
    JsonValue v;
    char c = s[p];
    if (c == '{') {
      ++p;
      Object o;
      Skip(s, p);
      // At the end of the text s[p] is a zero character, so a lone "{" falls through to
      // ParseString, which throws.
      if (s[p] == '}') {
        ++p;
      } else {
        for (;;) {
          std::string key = ParseString(s, p);
          Expect(s, p, ':');
          // A repeated key overwrites the earlier value.
          o[key] = ParseValue(s, p);
          Skip(s, p);
          if (s[p] == ',') { ++p; continue; }
          Expect(s, p, '}');
          break;
        }
      }
      v.v_ = std::move(o);
    } else if (c == '[') {
      ++p;
      Array a;
      Skip(s, p);
      if (s[p] == ']') {
        ++p;
      } else {
        for (;;) {
          a.push_back(ParseValue(s, p));
          Skip(s, p);
          if (s[p] == ',') { ++p; continue; }
          Expect(s, p, ']');
          break;
        }
      }
      v.v_ = std::move(a);
    } else if (c == '"') {
      v.v_ = ParseString(s, p);
    } else if (s.compare(p, 4, "true") == 0) {
      p += 4;
      v.v_ = true;
    } else if (s.compare(p, 5, "false") == 0) {
      p += 5;
      v.v_ = false;
    } else if (s.compare(p, 4, "null") == 0) {
      // Nothing to store: v already holds null.
      p += 4;
    } else {
      size_t used = 0;
      // Only the next 40 characters are copied for stod, not the whole rest of the text for every
      // number. `used` tells how many belonged to the number: "12, 3" gives 2.
      v.v_ = std::stod(s.substr(p, 40), &used);
      p += used;
    }
    return v;
  }
};

}  // namespace tb::testing
