#include "builder/index_words.h"

#include <algorithm>
#include <string>

#include "builder/topic_writer.h"
#include "common/byte_cursor.h"
#include "fts/fts_error.h"
#include "title/topic_store.h"

namespace tb::builder {
namespace {

constexpr uint8_t kTextObject = 0x20;
constexpr uint8_t kSpacerObject = 0x01;

// Steps over the paragraph info that opens a text object's data.
bool SkipParagraphInfo(ByteCursor& c) {
  c.compressedSignedLong();  // paragraph id
  const uint32_t flags = c.u32();
  if (flags & (1u << 16)) c.compressedSignedLong();  // unit selector
  for (int bit = 17; bit <= 23; ++bit)
    if (flags & (1u << bit)) c.compressedSignedShort();
  if (flags & (1u << 24)) c.skip(3);  // border
  if (flags & (1u << 25)) {
    const int16_t tabs = c.compressedSignedShort();
    for (int16_t i = 0; i < tabs && c.ok(); ++i)
      if (c.compressedUnsignedShort() & 0x4000) c.compressedUnsignedShort();  // stop type
  }
  return c.ok();
}

struct Command {
  uint8_t code = 0;
  uint32_t value = 0;  // field (CMD_VFLD) or data type (CMD_DTYPE)
};

// The next command of the stream with its argument skipped; false when the stream is damaged.
bool NextCommand(ByteCursor& c, Command* out) {
  out->code = c.u8();
  out->value = 0;
  switch (out->code) {
    case CMD_VFLD: out->value = c.u32(); break;
    case CMD_DTYPE: out->value = c.u16(); break;
    case CMD_SEARCH_MARK: c.skip(6); break;
    case CMD_FONT:
    case CMD_LINE_END_EXTRA: c.skip(2); break;
    case CMD_LINE_BREAK:
    case CMD_PARA_END:
    case CMD_TAB:
    case CMD_HOTSPOT_END:
    case CMD_NBSP:
    case CMD_SOFT_HYPHEN:
    case CMD_END: break;
    case CMD_INLINE_OBJECT:
    case CMD_LEFT_OBJECT:
    case CMD_RIGHT_OBJECT: {
      ObjectHeader h;
      if (!ReadObjectHeader(c, &h) || h.size < 0) return false;
      c.skip(size_t(h.size));
      break;
    }
    default:  // a hotspot start
      if ((out->code & 0xD8) == 0xC0) c.skip(4);
      else c.skip(c.u16());
      break;
  }
  return c.ok();
}

constexpr uint8_t kTableObject = 0x23;
constexpr uint8_t kShortTableObject = 0x04;  // stores no count: as a record it has no addresses
constexpr int kMaxNesting = 8;  // objects inside objects; deeper ones are damage, not content

class TopicBreaker {
 public:
  explicit TopicBreaker(const fts::WordBreakerTable& table) : table_(table) {}

  Status record(const IndexTextRecord& r) {
    ByteCursor c(r.object);
    ObjectHeader h;
    if (!ReadObjectHeader(c, &h)) return Corrupt(fts::ERR_BAD_FORMAT, "object header cut short");
    if (h.type != kTextObject && h.type != kSpacerObject && h.type != kTableObject) return Status::success();
    if (h.size < 0 || !c.has(size_t(h.size))) return Corrupt(fts::ERR_BAD_FORMAT, "object data cut short");
    ByteCursor data(c.bytes(size_t(h.size)));

    field_ = 0;
    if (Status s = selectDataType(0, /*atCommand=*/false); !s) return s;
    Walk w{r.text, 0, 0, r.topicAddress};
    if (h.type == kTableObject) return table(data, w, 0);
    return text(data, w, 0, /*nested=*/false);
  }

  std::vector<IndexWord> take() { return std::move(words_); }

 private:
  // Where the walk stands in the record's text block: text offsets and character positions
  // part at nested objects, whose command NULs have no position.
  struct Walk {
    std::span<const uint8_t> text;
    size_t offset;
    uint32_t position;
    TopicAddress recordAddress;
  };

  // A text object's runs and commands. A nested object ends after the NUL of its last command;
  // a record's object runs to the end of the text block.
  Status text(ByteCursor& data, Walk& w, int depth, bool nested) {
    if (!SkipParagraphInfo(data)) return Corrupt(fts::ERR_BAD_FORMAT, "paragraph info cut short");
    while (true) {
      if (nested && data.remaining() == 0) return Status::success();
      const auto from = w.text.begin() + std::ptrdiff_t(w.offset);
      const size_t nul = size_t(std::find(from, w.text.end(), uint8_t(0)) - w.text.begin());
      const size_t run = nul - w.offset;
      if (Status s = breakRun(w.text.subspan(w.offset, run), w.recordAddress, w.position); !s) return s;
      w.offset = nul;
      w.position += uint32_t(run);
      if (w.offset == w.text.size()) return Status::success();
      const size_t nulAt = w.offset++;
      const uint8_t code = data.has(1) ? data.rest()[0] : 0;
      if (code == CMD_INLINE_OBJECT || code == CMD_LEFT_OBJECT || code == CMD_RIGHT_OBJECT) {
        data.skip(1);
        if (Status s = embedded(data, w, depth); !s) return s;
        continue;
      }
      Command cmd;
      if (!NextCommand(data, &cmd))
        return Corrupt(fts::ERR_BAD_FORMAT, "command stream ends before the text at offset " + std::to_string(nulAt));
      ++w.position;
      if (cmd.code == CMD_VFLD) field_ = cmd.value;
      if (cmd.code == CMD_DTYPE)
        if (Status s = selectDataType(cmd.value, true); !s) return s;
    }
  }

  // An object inside a text object or a table cell (its header and data); its text follows in
  // the record's text block.
  Status embedded(ByteCursor& c, Walk& w, int depth) {
    if (depth >= kMaxNesting) return Corrupt(fts::ERR_BAD_FORMAT, "objects nested too deeply");
    ObjectHeader h;
    if (!ReadObjectHeader(c, &h) || h.size < 0 || !c.has(size_t(h.size)))
      return Corrupt(fts::ERR_BAD_FORMAT, "embedded object cut short");
    ByteCursor data(c.bytes(size_t(h.size)));
    if (h.type == kTextObject || h.type == kSpacerObject) return text(data, w, depth + 1, /*nested=*/true);
    if (h.type == kTableObject || h.type == kShortTableObject) return table(data, w, depth + 1);
    // A picture or window: no text of its own, and at least one position.
    w.position += h.type > 0x10 && h.count > 0 ? h.count : 1;
    return Status::success();
  }

  Status table(ByteCursor& data, Walk& w, int depth) {
    const uint8_t columns = data.u8();
    const uint8_t flags = data.u8();
    if (!(flags & 1)) data.skip(2);  // minimum width
    data.skip(size_t(columns) * 4);
    while (data.ok()) {
      if (data.u16() == 0xFFFF) return Status::success();
      if (Status s = embedded(data, w, depth); !s) return s;
    }
    return Corrupt(fts::ERR_BAD_FORMAT, "table cut short");
  }

  Status selectDataType(uint32_t type, bool atCommand) {
    const bool known = type < fts::kDataTypes && table_.entries[type].breaker;
    if (!known && atCommand)
      return Fail(fts::ERR_FIELD_VALUE_RANGE, "no breaker for data type " + std::to_string(type));
    entry_ = known ? &table_.entries[type] : nullptr;
    dataType_ = type;
    return Status::success();
  }

  // One run of text between commands, broken and flushed: a command always ends a word.
  Status breakRun(std::span<const uint8_t> run, TopicAddress recordAddress, uint32_t offset) {
    if (run.empty()) return Status::success();
    if (!entry_) return Fail(fts::ERR_NO_BREAKERS, "no breaker for data type " + std::to_string(dataType_));
    fts::BreakParams p;
    p.baseOffset = offset;
    p.stopList = entry_->stopList;
    p.charTable = entry_->charTable     ? entry_->charTable
                  : table_.charTable    ? table_.charTable.get()
                                        : &fts::DefaultCharTable();
    p.callback = [&](std::string_view raw, std::string_view term, uint32_t at) {
      words_.push_back(IndexWord{std::string(term), field_, wordNumber_++, recordAddress + at, uint8_t(raw.size())});
      return 0;
    };
    fts::BreakerBuffer buffer;
    int rc = entry_->breaker(buffer, run.data(), run.size(), p);
    if (!rc) rc = entry_->breaker(buffer, nullptr, 0, p);
    if (rc) return Fail(uint16_t(rc), "breaking the text at offset " + std::to_string(offset));
    return Status::success();
  }

  const fts::WordBreakerTable& table_;
  const fts::BreakerEntry* entry_ = nullptr;
  uint32_t dataType_ = 0;
  uint32_t field_ = 0;
  uint32_t wordNumber_ = 0;
  std::vector<IndexWord> words_;
};

}  // namespace

IndexTextRecord IndexRecordOf(const BuiltRecord& r) {
  std::span<const uint8_t> stored(r.stored);
  const size_t start = std::min<size_t>(kFcHeaderSize, stored.size());
  const size_t end = std::clamp<size_t>(r.part2Start, start, stored.size());
  return {r.topicAddress, stored.subspan(start, end - start),
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(r.text.data()), r.text.size())};
}

IndexTextRecord IndexRecordOf(const FC& fc) { return {fc.firstCharAddress(), fc.part1(), fc.text()}; }

Result<std::vector<IndexWord>> TopicIndexWords(std::span<const IndexTextRecord> records,
                                               const fts::WordBreakerTable& breakers) {
  TopicBreaker b(breakers);
  for (const IndexTextRecord& r : records)
    if (Status s = b.record(r); !s) return s;
  return b.take();
}

}  // namespace tb::builder
