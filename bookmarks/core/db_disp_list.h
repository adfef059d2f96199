#pragma once
// CDBDispList: a display list stored as a line-oriented text file ("contents.lkt" on the disc,
// the user's bookmark files). Lines end in CR LF.
//
//   line        content                        item field
//   1           title-set name (header)        (at most 62 characters are read back)
//   then per item, in pre-order (a folder before its children), twelve lines:
//   1           "@"                            record marker
//   2           identifier "0001.0002..."      Id (optionally behind a fixed-length prefix)
//   3           kind "+", "B", "T", "G", ...   Kind
//   4           reference                      Ref
//   5           context string                 Context
//   6           empty; ignored when read       -
//   7           annotation (LF held as 0x01)   Annotation (every other field writes LF as 0x01 too)
//   8           label                          Label
//   9..12       "%u" numbers                   Address, Offset, Page, TopicNo
//   last        "!"                            end marker
//
// Record lines are read whole, however long; the header up to 62 characters. Numbers read back
// modulo 2^32, so "%u" round-trips every value.
// Writing never touches the old file until the new one is complete (see CloseDB).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/text_line.h"
#include "platform/atomic_file.h"

namespace tb::app {

struct DispRecord {
  std::string id, kind, ref, context, unused, annotation, label;
  uint32_t address = 0, offset = 0, page = 0, topicNo = 0;
};

class CDBDispList {
 public:
  // A relative name is taken in `baseDir` (the current directory when empty); an empty name
  // means "contents.lkt" there. Any letter case on disk matches.
  explicit CDBDispList(std::string fileName, std::filesystem::path baseDir = {});

  // Opens for reading, then reads the header and the first record. False when the file cannot
  // be opened.
  bool OpenDB();
  // The same over contents already in memory.
  void OpenDB(TextStream stream);
  // Starts writing a new file whose header is `header` (the running title set's name).
  bool CreateDB(std::string_view header);
  // Reads the next record into record(); "!" ends the list, anything but "@" is reported as
  // "Invalid bookmark file" and ends the reading.
  void ReadRecord();
  bool AtEnd() const;
  void ClearRecord() { record_ = DispRecord{}; }
  void WriteRecord();
  // Reading: closes. Writing: adds the end marker when asked, then replaces the target file
  // with what was written; false when that failed (the old file, if any, is left as it was).
  bool CloseDB(bool writeEndMarker);

  const std::string& fileName() const { return fileName_; }
  const std::string& header() const { return header_; }
  DispRecord& record() { return record_; }
  const DispRecord& record() const { return record_; }

 private:
  std::string nextLine();  // the next record line, empty when nothing is left

  std::string fileName_;
  std::filesystem::path baseDir_;
  std::optional<TextStream> in_;
  platform::AtomicFileWriter out_;
  std::string header_;
  DispRecord record_;
  bool atEnd_ = false;
};

// Decimal text to a 32-bit number: leading blanks skipped, an optional sign, digits
// accumulated modulo 2^32.
uint32_t ParseWrappingU32(std::string_view text);

}  // namespace tb::app
