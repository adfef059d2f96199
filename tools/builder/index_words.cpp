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

class TopicBreaker {
 public:
  explicit TopicBreaker(const fts::WordBreakerTable& table) : table_(table) {}

  Status record(const IndexTextRecord& r) {
    ByteCursor c(r.object);
    ObjectHeader h;
    if (!ReadObjectHeader(c, &h)) return Corrupt(fts::ERR_BAD_FORMAT, "object header cut short");
    if (h.type != kTextObject && h.type != kSpacerObject) return Status::Ok();
    if (h.size < 0 || !c.has(size_t(h.size))) return Corrupt(fts::ERR_BAD_FORMAT, "object data cut short");
    ByteCursor commands(c.bytes(size_t(h.size)));
    if (!SkipParagraphInfo(commands)) return Corrupt(fts::ERR_BAD_FORMAT, "paragraph info cut short");

    field_ = 0;
    if (Status s = selectDataType(0, /*atCommand=*/false); !s) return s;
    const auto text = r.text;
    size_t runStart = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != 0) continue;
      if (Status s = breakRun(text.subspan(runStart, i - runStart), r.topicAddress, uint32_t(runStart)); !s) return s;
      if (i == text.size()) break;
      Command cmd;
      if (!NextCommand(commands, &cmd))
        return Corrupt(fts::ERR_BAD_FORMAT, "command stream ends before the text at offset " + std::to_string(i));
      if (cmd.code == CMD_VFLD) field_ = cmd.value;
      if (cmd.code == CMD_DTYPE)
        if (Status s = selectDataType(cmd.value, true); !s) return s;
      runStart = i + 1;
    }
    return Status::Ok();
  }

  std::vector<IndexWord> take() { return std::move(words_); }

 private:
  Status selectDataType(uint32_t type, bool atCommand) {
    const bool known = type < fts::kDataTypes && table_.entries[type].breaker;
    if (!known && atCommand)
      return Fail(fts::ERR_FIELD_VALUE_RANGE, "no breaker for data type " + std::to_string(type));
    entry_ = known ? &table_.entries[type] : nullptr;
    dataType_ = type;
    return Status::Ok();
  }

  // One run of text between commands, broken and flushed: a command always ends a word.
  Status breakRun(std::span<const uint8_t> run, TopicAddress recordAddress, uint32_t offset) {
    if (run.empty()) return Status::Ok();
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
    return Status::Ok();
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

IndexTextRecord IndexRecordOf(const FC& fc) { return {fc.FirstCharAddress(), fc.Part1(), fc.Text()}; }

Result<std::vector<IndexWord>> TopicIndexWords(std::span<const IndexTextRecord> records,
                                               const fts::WordBreakerTable& breakers) {
  TopicBreaker b(breakers);
  for (const IndexTextRecord& r : records)
    if (Status s = b.record(r); !s) return s;
  return b.take();
}

}  // namespace tb::builder
