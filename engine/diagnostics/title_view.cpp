// "|SYSTEM", "|TOPIC" and "|FONT" as the diagnostic views show them.

#include <algorithm>

#include "title/breaker_definition.h"
#include "title/dll_alias.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/diagnostics.h"

namespace tb::diag {

// Reads the record's data as a string up to its first zero byte, or to the end when there is none:
// the bytes 'A', 'B', 0, 'C' give "AB".
std::string SystemRecordView::text() const {
  const auto end = std::find(data.begin(), data.end(), uint8_t(0));
  return std::string(data.begin(), end);
}

// Copies the system data into a view that does not depend on the title staying open; an invalid
// title gives nothing.
std::optional<TitleSystemView> TitleSystem(Title* title) {
  if (!TitleIsValid(title)) return std::nullopt;
  TitleSystemView v;
  v.path = title->path.path;
  v.flags = title->system.flags();
  v.compressed = title->compressed;
  v.topicCount = title->topicCount;
  for (const SystemRecord& r : title->system.records()) v.records.push_back({r.type, r.data});
  v.truncated = title->system.truncated();
  v.contentsTopicAddress = ContentsTopicAddress(title);
  // The contents topic is optional, so its record address is looked up only when there is a topic
  // address to convert.
  if (v.contentsTopicAddress) v.contentsRecordAddress = AddressToRecord(title, *v.contentsTopicAddress).first;
  return v;
}

std::optional<BreakerRecordView> ParseBreakerRecord(std::string_view text) {
  auto def = ParseBreakerDefinition(text);
  if (!def) return std::nullopt;
  // A well-formed record that names an unknown breaker is still returned, with the known flag
  // false; only text that does not parse gives nothing.
  return BreakerRecordView{def->dataType, def->name, def->kind != BreakerKind::Unknown, def->stopList};
}

std::optional<DllAliasView> ParseDllAliasRecord(std::span<const uint8_t> data) {
  auto a = ParseDllAlias(data);
  if (!a) return std::nullopt;
  return DllAliasView{a->alias, a->fileName};
}

namespace {

// Gives one failure for both an invalid title and a title without topic storage, so callers need
// only test the pointer.
TopicStore* StoreOf(Title* title, DiagFailure* failure) {
  TopicStore* store = TitleIsValid(title) ? TitleTopicStore(title) : nullptr;
  if (!store && failure) *failure = {TITLE_ERR_BAD_TITLE, "the title has no topic storage"};
  return store;
}

// Expects a result that has already failed. The prefix goes before the place the error reports, so
// "|TOPIC: " names the internal file it came from.
template <typename T>
void Failed(const Result<T>& r, const std::string& prefix, DiagFailure* failure) {
  if (failure) *failure = {r.code(), prefix + r.status().where};
}

}  // namespace

std::optional<std::vector<TopicSummary>> ListTitleTopics(Title* title, DiagFailure* failure) {
  TopicStore* store = StoreOf(title, failure);
  if (!store) return std::nullopt;
  auto topics = ListTopics(*store);
  if (!topics) {
    Failed(topics, "|TOPIC: ", failure);
    return std::nullopt;
  }
  std::vector<TopicSummary> out;
  out.reserve(topics->size());
  for (const TopicEntry& e : *topics) {
    TopicSummary s;
    s.number = e.number;
    s.topicAddress = e.topicAddress;
    s.recordAddress = e.recordAddress;
    s.headerAddress = e.headerAddress;
    s.title = e.title;
    s.context = e.context;
    s.browsePrevious = e.header.browsePrevious();
    s.browseNext = e.header.browseNext();
    s.nonScrolling = e.header.nonScrollingStart();
    s.scrolling = e.header.scrollingStart();
    s.topicEnd = e.header.topicEnd();
    // The non-scrolling region ends where the scrolling one starts, or at the topic's end when
    // there is none. With starts at 100 and 300 and an end of 900 this is 300; without a scrolling
    // region it is 900.
    s.nonScrollingEnd = s.scrolling != kNoAddress ? s.scrolling : s.topicEnd;
    out.push_back(std::move(s));
  }
  return out;
}

// Finds the topic for the given record address and lists the heads of its whole chain, beginning
// with the topic's header record.
std::optional<TopicRecordsView> TopicRecords(Title* title, uint32_t recordAddress, DiagFailure* failure,
                                             bool* noTopic) {
  // Cleared before anything can fail, so true afterwards means that the topic lookup failed and
  // not the store, the chain or a record.
  if (noTopic) *noTopic = false;
  TopicStore* store = StoreOf(title, failure);
  if (!store) return std::nullopt;
  TopicInfo info;
  auto found = store->FindTopic(recordAddress, &info);
  if (!found) {
    if (noTopic) *noTopic = true;
    Failed(found, "", failure);
    return std::nullopt;
  }
  auto chain = RecordChain(*store, info.headerRecord, info.header.topicEnd());
  if (!chain) {
    Failed(chain, "|TOPIC: ", failure);
    return std::nullopt;
  }
  TopicRecordsView v;
  v.number = info.header.topicNumber();
  v.title = info.title;
  v.context = info.context;
  v.headerAddress = info.headerRecord;
  v.contentRecord = info.contentRecord;
  v.topicLength = info.topicLength;
  for (RecordAddress r : *chain) {
    auto head = store->readRecordHead(r);
    auto ta = store->topicAddressOfRecord(r);
    // One unreadable record fails the whole view, so a caller never gets a partial list. When both
    // reads fail, the code reported is that of the record head.
    if (!head || !ta) {
      if (failure) *failure = {head ? ta.code() : head.code(), "|TOPIC record " + std::to_string(r) + " is damaged"};
      return std::nullopt;
    }
    const FcHeader& h = head->fc;
    const ObjectHeader& o = head->object;
    v.records.push_back({r, *ta, h.recordSize, h.textSize, h.previous, h.next, h.part2Start, h.phraseCompressed(),
                         o.type, o.size, o.count});
  }
  return v;
}

std::optional<TitleFontsView> TitleFonts(Title* title, uint16_t* error) {
  const FontTable* table = TitleIsValid(title) ? TitleFontTable(title) : nullptr;
  if (!table) {
    // With a valid title the code is the one held in the title's own error state; an invalid title
    // has none to read, so it counts as a bad argument.
    if (error) *error = TitleIsValid(title) ? title->error.code : TITLE_ERR_BAD_ARGUMENT;
    return std::nullopt;
  }
  return TitleFontsView{table->faces, uint32_t(table->descriptors.size())};
}

// Nothing is returned both for a title without a font table and for a number that ResolveFont
// cannot resolve. The face comes from the resolved name, the other values from the descriptor.
std::optional<ResolvedFontView> ResolveTitleFont(Title* title, uint32_t font) {
  const FontTable* table = TitleIsValid(title) ? TitleFontTable(title) : nullptr;
  if (!table) return std::nullopt;
  auto r = ResolveFont(*table, font);
  if (!r) return std::nullopt;
  const FontDescriptor& d = r->descriptor;
  ResolvedFontView v;
  v.face = r->faceName;
  v.height = d.height;
  v.weight = d.weight;
  v.italic = d.italic;
  v.underline = d.underline;
  v.strikeOut = d.strikeOut;
  v.textColour = d.textColour;
  v.backgroundColour = d.backgroundColour;
  v.effects = d.effects;
  v.raise = d.raise;
  v.letterSpacing = d.letterSpacing;
  v.pitchAndFamily = d.pitchAndFamily;
  return v;
}

}  // namespace tb::diag
