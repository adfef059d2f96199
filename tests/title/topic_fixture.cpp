/*
 * Generates repeatable topic text from small seeds, writes it as a topic file in memory and opens
 * a store over the bytes. LetterTopics takes its paragraphs from RichParagraph, which fills them
 * with Prose. BuildTopics runs the writer, with a phrase table if asked, and ends in StoreOver,
 * which also accepts other bytes. A failed step in BuildTopics throws std::runtime_error.
 */
#include "topic_fixture.h"

#include <stdexcept>

namespace tb::testing {
namespace {

// The literal after \xdf is split because a hex escape takes in all hex digits that follow, so an
// unsplit e would become part of the number.
const char* const kWords[] = {
    "the",      "regiment", "marched",  "towards",  "Crane's", "Bluff",    "and",      "surgeon",  "reported",
    "sick",     "wounded",  "of",       "company",  "colonel", "letter",   "February", "supplies", "river",
    "hospital", "g\xe9n\xe9ral", "K\xf6hler", "Stra\xdf" "e", "se\xf1or", "\xc6thel", "\x8cuvre",    "1,200",    "Don't",
    "quarters", "returned", "advised",  "approves", "orders",  "men",      "horses",   "wagons",   "camp",
};

// Linear congruential generator that advances the caller's state modulo 2^32. It returns bits 16
// to 30, so 0 to 32767, because the low bits repeat in short cycles.
uint32_t Next(uint32_t& s) {
  s = s * 1103515245u + 12345u;
  return (s >> 16) & 0x7FFF;
}

}  // namespace

std::string Prose(uint32_t seed, int words) {
  std::string out;
  for (int i = 0; i < words; ++i) {
    // The separator is drawn before the word, so reordering these draws changes the generated
    // text.
    if (i) out += (Next(seed) % 11 == 0) ? ", " : " ";
    out += kWords[Next(seed) % (sizeof kWords / sizeof *kWords)];
  }
  return out + ".";
}

// The words are split over two paragraphs: 41 gives 20 before the first paragraph end and 21 after
// it, drawn from seed + 1.
builder::TextObject RichParagraph(uint32_t seed, int words) {
  builder::ParagraphInfo info;
  info.id = int32_t(seed);
  info.spaceBefore = 6;
  info.leftIndent = 200;  // two-byte compressed form
  info.tabs = {{720, std::nullopt}, {1440, 1}};
  builder::TextObject t(info);
  builder::RawObject inlinePicture{0x22, {1, 2, 3, 4}, 1, ""};
  t.font(1).addText(Prose(seed, words / 2)).lineBreak().addText("To:").tab().field(13).addText("Surgeon Horace Quimby");
  t.field(0).nbsp().addText("extra-").softHyphen().addText("ordinary ");
  t.jump("VOL1_tp_2").addText("next letter").hotspotEnd().addText(" ");
  t.popup("VOL1_tp_3").addText("note").hotspotEnd();
  t.hotspot(builder::HOTSPOT_MACRO, "pmap1.bmp").addText("map").hotspotEnd();
  t.hotspot(builder::HOTSPOT_JUMP_ADDRESS, 0x8000u).addText("there").hotspotEnd();
  t.hotspot(builder::HOTSPOT_POPUP_ADDRESS, 0x10u).addText("here").hotspotEnd();
  t.hotspot(builder::HOTSPOT_JUMP_EXTERNAL, "other.m14>main").addText("elsewhere").hotspotEnd();
  t.hotspot(builder::HOTSPOT_POPUP_EXTERNAL, "other.m14").addText("aside").hotspotEnd();
  t.dataType(2).addText("March 3, 1862").searchMark({1, 2, 3, 4, 5, 6}).lineEndExtra(4);
  t.embeddedObject(builder::CMD_INLINE_OBJECT, inlinePicture);
  t.paraEnd().font(2).field(11).addText(Prose(seed + 1, words - words / 2)).field(0).paraEnd().end();
  return t;
}

std::vector<std::string> FixturePhrases() {
  return {"the", "regiment", "marched", "towards", "hospital", "wounded", "and the", "Surgeon Horace Quimby",
          "VOL", "letter"};
}

// The shape of a topic follows from its index: topics 4, 9, 14 have no heading, topics 3, 10, 17
// have an empty context, and even topics end with three raw objects.
std::vector<builder::TopicSource> LetterTopics(int count, int fillerWords, int fillerChars) {
  std::vector<builder::TopicSource> topics;
  for (int i = 0; i < count; ++i) {
    builder::TopicSource t;
    t.title = i == 0 ? "Contents" : "VOL1: Letter " + std::to_string(i);
    t.context = i == 0 ? "CONTENTS" : (i % 7 == 3 ? "" : "VOL1_tp_" + std::to_string(i));
    t.browsePrevious = i > 0 ? i - 1 : -1;
    t.browseNext = i + 1 < count ? i + 1 : -1;
    if (i % 5 != 4) t.nonScrolling.push_back(builder::TextObject().font(3).addText(t.title).paraEnd().end());
    const int paragraphs = 1 + i % 3;
    for (int p = 0; p < paragraphs; ++p) {
      // Gives 40 to 129 words before filler; topic 2, paragraph 1 gets 40 + (74 + 11) % 90 = 125.
      const int words = 40 + int((i * 37 + p * 11) % 90) + (i == 1 ? fillerWords : 0);
      t.scrolling.push_back(RichParagraph(uint32_t(i * 100 + p), words));
    }
    if (i == 1 && fillerChars > 0) {
      std::string filler;
      uint32_t seed = 99;
      // Characters run from 0x21 to 0x7E, so there are no spaces. The fixed seed means a larger
      // fillerChars extends the same sequence.
      for (int k = 0; k < fillerChars; ++k) filler.push_back(char(0x21 + Next(seed) % 94));
      t.scrolling.push_back(builder::TextObject().font(1).addText(filler).paraEnd().end());
    }
    t.scrolling.push_back(builder::TextObject::spacer());
    if (i % 2 == 0) {
      t.scrolling.push_back(builder::RawObject{0x23, {2, 1, 0x10, 0x27, 0x10, 0x27, 0, 0, 0xFF, 0xFF}, 0, ""});
      t.scrolling.push_back(builder::RawObject{0x22, {0x08, 0, 0, 0}, 1, ""});
      t.scrolling.push_back(builder::RawObject{0x24, {0, 0, 'I', 'm', 'g', 0}, 1, ""});
    }
    topics.push_back(std::move(t));
  }
  return topics;
}

std::unique_ptr<BuiltTopics> BuildTopics(const std::vector<builder::TopicSource>& topics, bool compressed,
                                         bool withPhrases, bool crossingFirst) {
  auto b = std::make_unique<BuiltTopics>();
  std::unique_ptr<builder::PhraseSet> set;
  if (withPhrases) {
    auto made = builder::PhraseSet::make(FixturePhrases());
    if (!made) throw std::runtime_error("phrases");
    set = std::make_unique<builder::PhraseSet>(std::move(*made));
    b->phraseBytes = set->writeSubfile();
    // The store gets a table parsed from the written bytes, not the writer's own set, so the
    // phrase reader is exercised too.
    auto parsed = ParsePhraseTable(b->phraseBytes);
    if (!parsed) throw std::runtime_error("phrase table: " + parsed.status().where);
    b->phrases = std::make_unique<PhraseTable>(std::move(*parsed));
  }
  builder::TopicFileOptions options;
  options.compressed = compressed;
  options.phrases = set.get();
  options.crossingFirstOnOddBlocks = crossingFirst;
  auto file = builder::WriteTopicFile(topics, options);
  if (!file) throw std::runtime_error("topic file: " + file.status().where);
  b->file = std::move(*file);
  // Comes last so that the bytes and the phrase table are already in their final place in b.
  // BuiltTopics declares store after both, so it is destroyed before them.
  b->store = StoreOver(b->file.bytes, compressed, b->phrases.get());
  return b;
}

// The phrase table stays owned by the caller; null means the store has no phrases.
std::unique_ptr<TopicStore> StoreOver(const std::vector<uint8_t>& bytes, bool compressed, const PhraseTable* phrases) {
  return std::make_unique<TopicStore>(MemoryTopicReader(bytes), uint32_t(bytes.size()), compressed, phrases);
}

}  // namespace tb::testing
