// tomebox-cli topics / records: the topics of "|TOPIC" and the records of one topic.

#include <cstdio>
#include <cstdlib>

#include "cli/command.h"
#include "cli/open_title.h"
#include "common/cp1252.h"
#include "tomebox/diagnostics.h"

namespace tb::cli {
namespace {

// Builds an object from a braced list, keeping the order given. The elements of an
// initializer_list are const, so each value is copied into the object, even one that was moved
// into the list.
Json Obj(std::initializer_list<std::pair<const char*, Json>> fields) {
  Json o = Json::object();
  for (const auto& [k, v] : fields) o.set(k, v);
  return o;
}

// Addresses print as numbers, -1 for none.
long long Address(uint32_t a) { return a == diag::kNoAddress ? -1 : (long long)a; }

// Returns 0 with *out filled, or the non-zero status of Fail() after printing the message. Callers
// can therefore pass the result straight on as their own status.
int Open(const Args& args, TitlePtr* out) {
  std::string message;
  *out = OpenTitleFor(args.positional[0], args.text(0), &message);
  return *out ? 0 : Fail(message);
}

int RunTopics(const Args& args) {
  if (args.positional.size() != 1) return Fail("usage: tomebox-cli topics TITLE [--json]");
  TitlePtr t;
  if (int rc = Open(args, &t)) return rc;
  diag::DiagFailure failure;
  auto topics = diag::ListTitleTopics(t.get(), &failure);
  if (!topics) return Fail(failure.where + " (error " + std::to_string(failure.code) + ")");

  if (args.json) {
    Json list = Json::array();
    for (const diag::TopicSummary& e : *topics) {
      // Address() is applied wherever a topic may lack the address. It widens to a signed 64-bit
      // number, so -1 cannot be mistaken for a real 32-bit address.
      list.push(Obj({{"number", e.number},
                     {"topic_address", Address(e.topicAddress)},
                     {"record_address", Address(e.recordAddress)},
                     {"header_address", Address(e.headerAddress)},
                     {"title", Json::text(e.title)},
                     {"context", Json::text(e.context)},
                     {"prev", Address(e.browsePrevious)},
                     {"next", Address(e.browseNext)}}));
    }
    PrintJson(list);
    return 0;
  }
  // The widths here repeat those of the row format below, so a change to one needs the same change
  // in the other.
  std::printf("%6s %10s %10s %10s  %-24s %s\n", "number", "topic", "record", "header", "context", "title");
  for (const diag::TopicSummary& e : *topics) {
    std::printf("%6u %10lld %10lld %10lld  %-24s %s\n", e.number, Address(e.topicAddress), Address(e.recordAddress),
                Address(e.headerAddress), Cp1252ToUtf8(e.context).c_str(), Cp1252ToUtf8(e.title).c_str());
    // The empty %6s pads this second line to the width of the number column.
    std::printf("%6s browse previous %lld, next %lld\n", "", Address(e.browsePrevious),
                Address(e.browseNext));
  }
  return 0;
}

CommandRegistration topics({"topics",
                            "topics TITLE",
                            "every topic of |TOPIC in file order: number, TopicAddress, the RecordAddress it "
                            "resolves to, header RecordAddress, title, context string and browse links. --json: "
                            "[{number, topic_address, record_address, header_address, title, context, prev, next}] "
                            "(addresses as numbers, -1 for none)",
                            {},
                            &RunTopics});

// The number is checked before the title is opened, so a malformed ADDRESS is reported without
// touching the title.
int RunRecords(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli records TITLE ADDRESS [--json]");
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "31" and "0x1F" both give 31, but a leading zero means
  // octal, so "010" gives 8.
  const unsigned long a = std::strtoul(args.positional[1].c_str(), &end, 0);
  // Where unsigned long has 64 bits, the bound protects the cast to uint32_t below, which would
  // turn 4294967296 into 0.
  if (!end || *end || a > 0xFFFFFFFFul) return Fail("ADDRESS must be a RecordAddress (a number)");
  TitlePtr t;
  if (int rc = Open(args, &t)) return rc;
  diag::DiagFailure failure;
  bool noTopic = false;
  auto info = diag::TopicRecords(t.get(), uint32_t(a), &failure, &noTopic);
  // noTopic separates an address that leads to no topic, where the message repeats the address and
  // adds the error code, from other failures, where the failure's own text is enough.
  if (!info && noTopic)
    return Fail("no topic at " + args.positional[1] + ": " + failure.where + " (error " + std::to_string(failure.code) +
                ")");
  if (!info) return Fail(failure.where);

  // Filled only with --json; the text form prints its heading now and each record as the loop
  // reaches it.
  Json records = Json::array();
  if (!args.json) {
    std::printf("topic %u \"%s\" (context \"%s\"), header %u, topic length %d, located record %u\n",
                info->number, Cp1252ToUtf8(info->title).c_str(), Cp1252ToUtf8(info->context).c_str(),
                info->headerAddress, info->topicLength, info->contentRecord);
    std::printf("%10s %10s %4s %6s %6s %6s %6s %6s %10s %10s %s\n", "record", "topic", "type", "size", "count", "rsize",
                "tsize", "p2", "previous", "next", "phrases");
  }
  for (const diag::RecordView& h : info->records) {
    if (args.json) {
      // Only the links to the neighbouring records go through Address(), since the first and last
      // record may have none. The record's own addresses are stored as they are.
      records.push(Obj({{"record_address", h.recordAddress},
                        {"topic_address", h.topicAddress},
                        {"record_size", h.recordSize},
                        {"text_size", h.textSize},
                        {"previous", Address(h.previous)},
                        {"next", Address(h.next)},
                        {"part2_start", h.part2Start},
                        {"phrase_compressed", h.phraseCompressed},
                        {"type", h.type},
                        {"size", h.size},
                        {"count", h.count}}));
    } else {
      // The columns follow the heading above, not the key order of the JSON: type, size and count
      // come before the record and text sizes.
      std::printf("%10u %10u %4u %6d %6u %6u %6u %6u %10lld %10lld %s\n", h.recordAddress, h.topicAddress, h.type, h.size,
                  h.count, h.recordSize, h.textSize, h.part2Start, Address(h.previous), Address(h.next),
                  h.phraseCompressed ? "yes" : "no");
    }
  }
  // Printed after the loop because the document contains the complete record array. The
  // contentRecord value called "located record" in the text form appears here as "record_address".
  if (args.json) {
    PrintJson(Obj({{"number", info->number},
                   {"title", Json::text(info->title)},
                   {"context", Json::text(info->context)},
                   {"header_address", info->headerAddress},
                   {"record_address", info->contentRecord},
                   {"topic_length", info->topicLength},
                   {"records", std::move(records)}}));
  }
  return 0;
}

CommandRegistration records({"records",
                             "records TITLE ADDRESS",
                             "the records of the topic at a RecordAddress, header record first, with their record "
                             "headers and decoded object headers. --json: {number, title, context, header_address, "
                             "record_address, topic_length, records: [{record_address, topic_address, record_size, "
                             "text_size, previous, next, part2_start, phrase_compressed, type, size, count}]}",
                             {},
                             &RunRecords});

}  // namespace
}  // namespace tb::cli
