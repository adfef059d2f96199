// tomebox-cli info TITLE: the title's system information.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/open_title.h"
#include "common/cp1252.h"
#include "tomebox/diagnostics.h"

namespace tb::cli {
namespace {

// Prints what a title's system information holds, as a summary with a line per record or as JSON.
// RunInfo opens the title, asks for the two information texts with InfoText and takes the rest
// from the view that TitleSystem returns. In text form the records are sorted by type, named by
// RecordName and decoded by Describe; the JSON form gives types and lengths and keeps the group
// entries as strings. Strings are held in Windows-1252 and converted on the way out.
const char* RecordName(uint16_t type) {
  switch (type) {
    case SYSREC_TEXT_1: return "title information 1";
    case SYSREC_TEXT_2: return "title information 2";
    case SYSREC_CONTENTS: return "contents topic";
    case SYSREC_TOPIC_COUNT: return "topic count";
    case SYSREC_BREAKER: return "word breaker";
    case SYSREC_APP_STRING: return "group entry";
    case SYSREC_WINDOW: return "window";
    case SYSREC_DLL_ALIAS: return "DLL alias";
    default: return "other";
  }
}

// Title information 1 or 2 through the query the application uses; nothing when absent or empty.
std::optional<std::string> InfoText(Title* t, int code) {
  // The buffer is one byte larger than the size passed on and is zeroed. The last byte therefore
  // stays zero, and the string built below ends inside the buffer even when the text fills all
  // 0xFFFF bytes.
  std::vector<char> buffer(0x10000, 0);
  if (TitleGetInfo(t, code, 0xFFFF, buffer.data()) < 0) return std::nullopt;
  return std::string(buffer.data());
}

std::string Quoted(std::string_view cp1252) { return "\"" + Cp1252ToUtf8(cp1252) + "\""; }

// Turns a record's data into one readable line according to its type. Damaged or short data gives
// a remark in the line and not an error, so one bad record does not stop the listing. Types
// without a decoder give an empty string.
std::string Describe(const diag::SystemRecordView& r) {
  switch (r.type) {
    case SYSREC_TEXT_1:
    case SYSREC_TEXT_2:
    case SYSREC_APP_STRING:
      return Quoted(r.text());
    case SYSREC_CONTENTS:
    case SYSREC_TOPIC_COUNT:
      // Four bytes, lowest first: 10 02 00 00 is 0x0210, printed as 528. The fourth byte is made
      // unsigned before its shift because a value of 0x80 or more would otherwise reach the sign
      // bit of an int.
      if (r.data.size() >= 4) return std::to_string(uint32_t(r.data[0] | r.data[1] << 8 | r.data[2] << 16 | uint32_t(r.data[3]) << 24));
      return "(too short)";
    case SYSREC_BREAKER: {
      auto def = diag::ParseBreakerRecord(r.text());
      // A record that does not parse is shown as its raw text, so the user can still see what it
      // says.
      if (!def) return Quoted(r.text()) + " (malformed)";
      std::string s = "data type " + std::to_string(def->dataType) + ", " + Cp1252ToUtf8(def->name);
      if (!def->known) s += " (unknown breaker)";
      if (!def->stopList.empty()) s += ", stop list " + Cp1252ToUtf8(def->stopList);
      return s;
    }
    case SYSREC_WINDOW: {
      std::string name;
      // The name starts at byte 30 and ends at a zero byte or at the end of the record, whichever
      // comes first. A record of 30 bytes or fewer gives an empty name.
      for (size_t i = 30; i < r.data.size() && r.data[i]; ++i) name += char(r.data[i]);
      return "byte 1 = " + std::to_string(r.data.size() > 1 ? r.data[1] : 0) + ", name " + Quoted(name);
    }
    case SYSREC_DLL_ALIAS: {
      auto a = diag::ParseDllAliasRecord(r.data);
      // When no alias can be parsed the line says "(empty)".
      return a ? Quoted(a->alias) + " -> " + Quoted(a->fileName) : "(empty)";
    }
    default:
      return "";
  }
}

int RunInfo(const Args& args) {
  if (args.positional.size() != 1) return Fail("usage: tomebox-cli info TITLE [--json]");
  std::string message;
  TitlePtr opened = OpenTitleFor(args.positional[0], args.text(0), &message);
  if (!opened) return Fail(message);
  // A plain pointer for the calls below. The title belongs to opened, which must live until the
  // function returns.
  Title* t = opened.get();
  auto text1 = InfoText(t, SYSREC_TEXT_1);
  auto text2 = InfoText(t, SYSREC_TEXT_2);
  std::optional<diag::TitleSystemView> system = diag::TitleSystem(t);
  if (!system) return Fail(args.positional[0] + ": the title has no system information");
  const diag::TitleSystemView& sys = *system;
  const std::optional<uint32_t>& contents = sys.contentsTopicAddress;

  if (args.json) {
    Json records = Json::array(), groups = Json::array();
    for (const diag::SystemRecordView& r : sys.records) {
      Json rec = Json::object();
      rec.set("type", r.type);
      rec.set("length", r.data.size());
      records.push(std::move(rec));
      // Group entries appear twice: by type and length in records, and with their text in
      // record13, both in the order of the title's list.
      if (r.type == SYSREC_APP_STRING) groups.push(Json::text(r.text()));
    }
    Json doc = Json::object();
    doc.set("flags", sys.flags);
    doc.set("topic_count", TitleGetInfo(t, TI_TOPIC_COUNT, 0, nullptr));
    doc.set("compressed", sys.compressed);
    // Null stands for a title without a contents topic. The record address is then left out
    // altogether.
    doc.set("contents_topic_address", contents ? Json(*contents) : Json());
    if (contents) {
      const uint32_t record = sys.contentsRecordAddress;
      // -1 marks a contents address for which no record address is known, so the internal
      // kNoAddress value does not reach the reader.
      doc.set("contents_record_address", record == diag::kNoAddress ? Json(-1) : Json(record));
    }
    doc.set("text1", text1 ? Json::text(*text1) : Json());
    doc.set("text2", text2 ? Json::text(*text2) : Json());
    doc.set("records", std::move(records));
    doc.set("record13", std::move(groups));
    PrintJson(doc);
  } else {
    std::printf("title file:       %s\n", Cp1252ToUtf8(sys.path).c_str());
    std::printf("header flags:     0x%04X%s\n", sys.flags, sys.compressed ? " (compressed topic blocks)" : "");
    std::printf("topic count:      %u\n", sys.topicCount);
    std::printf("contents address: %s\n", contents ? std::to_string(*contents).c_str() : "(none)");
    std::printf("information 1:    %s\n", text1 ? Quoted(*text1).c_str() : "(none)");
    std::printf("information 2:    %s\n", text2 ? Quoted(*text2).c_str() : "(none)");
    std::printf("records:\n");
    // Sorting works on a copy, so the view keeps the title's own order. The sort is stable: types
    // 6, 1, 6 come out as 1, 6, 6 with the two sixes in their first order, which matters where
    // several records share a type.
    std::vector<diag::SystemRecordView> byType = sys.records;
    std::stable_sort(byType.begin(), byType.end(), [](auto& a, auto& b) { return a.type < b.type; });
    for (const diag::SystemRecordView& r : byType)
      std::printf("  %3u %-20s %5zu bytes  %s\n", r.type, RecordName(r.type), r.data.size(), Describe(r).c_str());
    // Comes after the list because the records read before the damage are still shown.
    if (sys.truncated) std::printf("  (the record list is damaged: a record runs past the end of |SYSTEM)\n");
  }
  return 0;
}

CommandRegistration info({"info", "info TITLE",
                          "header flags, topic count, contents address, title information 1 and 2 and the "
                          "|SYSTEM records. --json: {flags, topic_count, compressed, contents_topic_address, "
                          "text1, text2, records: [{type, length}], record13: [strings]}",
                          {}, &RunInfo});

}  // namespace
}  // namespace tb::cli
