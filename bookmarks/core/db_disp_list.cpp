#include "bookmarks/core/db_disp_list.h"

#include <cstdint>

#include "platform/paths.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

// Record lines are taken whole: splitting a long annotation at 3998 characters, as a fixed
// line buffer would, breaks the record and loses every item after it.
constexpr size_t kRecordLineBuffer = SIZE_MAX;
constexpr size_t kHeaderBuffer = 63;
constexpr const char* kEol = "\r\n";

// Every field is one line of the file. A line feed inside a field (labels and contexts come from
// the title's data) is written as the byte 0x01, as annotations hold it anyway, and the other
// fields get their line feeds back when read; files without such bytes read as before.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n') c = '\x01';
  return line;
}

std::string LineFeedsBack(std::string text) {
  for (char& c : text)
    if (c == '\x01') c = '\n';
  return text;
}

}  // namespace

uint32_t ParseWrappingU32(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint32_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10u + uint32_t(s[i] - '0');
  return negative ? 0u - v : v;
}

CDBDispList::CDBDispList(std::string fileName, std::filesystem::path baseDir)
    : fileName_(fileName.empty() ? std::string("contents.lkt") : std::move(fileName)), baseDir_(std::move(baseDir)) {}

bool CDBDispList::OpenDB() {
  auto path = platform::ResolvePath(fileName_, baseDir_);
  if (!path) return false;
  auto stream = TextStream::open(*path);
  if (!stream) return false;
  OpenDB(std::move(*stream));
  return true;
}

void CDBDispList::OpenDB(TextStream stream) {
  in_ = std::move(stream);
  atEnd_ = false;
  header_ = ReadTextLine(*in_, kHeaderBuffer).value_or(std::string());
  ReadRecord();
}

bool CDBDispList::CreateDB(std::string_view header) {
  if (!out_.begin(platform::ResolveForCreate(fileName_, baseDir_))) return false;
  header_ = std::string(header);
  out_.write(header);
  out_.write(kEol);
  return true;
}

std::string CDBDispList::nextLine() { return ReadTextLine(*in_, kRecordLineBuffer).value_or(std::string()); }

void CDBDispList::ReadRecord() {
  if (!in_ || atEnd_) return;
  std::optional<std::string> marker = ReadTextLine(*in_, kRecordLineBuffer);
  if (!marker || *marker == "!") {
    // A file that simply stops where a record should start is taken as complete.
    atEnd_ = true;
    in_.reset();
    return;
  }
  if (*marker != "@") {
    platform::Ui().messageBox("Invalid bookmark file", "Problem", platform::MsgIcon::Warning);
    in_.reset();
    return;
  }
  DispRecord& r = record_;
  r.id = LineFeedsBack(nextLine());
  r.kind = LineFeedsBack(nextLine());
  r.ref = LineFeedsBack(nextLine());
  r.context = LineFeedsBack(nextLine());
  r.unused = LineFeedsBack(nextLine());
  r.annotation = nextLine();  // keeps 0x01 for its line feeds (CDispList::GetAnnotation)
  r.label = LineFeedsBack(nextLine());
  r.address = ParseWrappingU32(nextLine());
  r.offset = ParseWrappingU32(nextLine());
  r.page = ParseWrappingU32(nextLine());
  r.topicNo = ParseWrappingU32(nextLine());
}

bool CDBDispList::AtEnd() const { return !in_ || atEnd_ || in_->atEnd(); }

void CDBDispList::WriteRecord() {
  if (!out_.is_open()) return;
  const DispRecord& r = record_;
  std::string text = "@";
  text += kEol;
  for (const std::string* s : {&r.id, &r.kind, &r.ref, &r.context, &r.unused, &r.annotation, &r.label}) {
    text += OneLine(*s);
    text += kEol;
  }
  for (uint32_t n : {r.address, r.offset, r.page, r.topicNo}) {
    text += std::to_string(n);
    text += kEol;
  }
  out_.write(text);
}

bool CDBDispList::CloseDB(bool writeEndMarker) {
  if (in_) {
    in_.reset();
    return true;
  }
  if (!out_.is_open()) return true;
  if (writeEndMarker) {
    out_.write("!");
    out_.write(kEol);
  }
  return out_.commit();
}

}  // namespace tb::app
