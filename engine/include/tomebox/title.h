#pragma once
// Title handles: opening a compound title file, its system information and its information
// queries. The application reaches titles only through this header and its siblings.
//
// Every function checks the handle's validity stamp first; failures return the documented
// failure value (null, -1, 0 or false).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tb {

struct Title;  // opaque; one per distinct title file per thread, shared by reference count

// Validity stamps of a Title handle.
constexpr uint32_t TITLE_STAMP_OPEN = 0x424B2100;
constexpr uint32_t TITLE_STAMP_CLOSED = 0x424B2101;

// "|SYSTEM" record types.
constexpr uint16_t SYSREC_TEXT_1 = 1;
constexpr uint16_t SYSREC_TEXT_2 = 2;
constexpr uint16_t SYSREC_CONTENTS = 3;
constexpr uint16_t SYSREC_TOPIC_COUNT = 11;
constexpr uint16_t SYSREC_BREAKER = 12;
constexpr uint16_t SYSREC_APP_STRING = 13;
constexpr uint16_t SYSREC_WINDOW = 14;
constexpr uint16_t SYSREC_DLL_ALIAS = 19;

// TitleGetInfo codes. Any code not listed is a record lookup of that record type.
constexpr int TI_TOPIC_COUNT = 11;
constexpr int TI_WINDOW = 14;
constexpr int TI_INDEX = 100;
constexpr int TI_CATALOG_LOOKUP = 101;
constexpr int TI_TOPIC_TITLE = 102;
constexpr int TI_INDEX_HANDLE = 103;
constexpr int TI_BREAKERS = 104;
constexpr int TI_CONTAINER = 105;
constexpr int TI_PATH = 106;
constexpr int TI_OPERATORS = 107;
constexpr int TI_OPERATOR_TEXT = 108;
constexpr int TI_OPERATOR_COUNT = 109;
constexpr int TI_TITLE_AT = 110;
constexpr int TI_CHARMAPS = 111;

// Error codes of the programming interface (written to caller-supplied locations).
constexpr uint16_t TITLE_ERR_OUT_OF_MEMORY = 1001;
constexpr uint16_t TITLE_ERR_NO_DEVICE_CONTEXT = 1002;
constexpr uint16_t TITLE_ERR_BAGGAGE_NOT_FOUND = 1004;
constexpr uint16_t TITLE_ERR_NO_LAYOUT = 1005;
constexpr uint16_t TITLE_ERR_PRINTER_PAGE = 1006;
constexpr uint16_t TITLE_ERR_BAD_TITLE = 1007;
constexpr uint16_t TITLE_ERR_READ_FAILED = 1010;
constexpr uint16_t TITLE_ERR_NO_MORE = 1011;
constexpr uint16_t TITLE_ERR_BAD_ARGUMENT = 1012;
constexpr uint16_t TITLE_ERR_UNCHANGED = 1013;
constexpr uint16_t TITLE_ERR_NO_HOTSPOT = 1014;
constexpr uint16_t TITLE_ERR_CLASS_UNKNOWN = 1015;
constexpr uint16_t TITLE_ERR_LAYOUT_STOPPED = 1016;
constexpr uint16_t TITLE_ERR_NO_WINDOW = 1018;
constexpr uint16_t TITLE_ERR_DLL_NOT_FOUND = 1021;
constexpr uint16_t TITLE_ERR_DLL_FAILED = 1022;
constexpr uint16_t TITLE_ERR_WINDOW_OUT_OF_MEMORY = 1023;
constexpr uint16_t TITLE_ERR_NO_CALLBACK = 1026;
constexpr uint16_t TITLE_ERR_HIGHLIGHT_NOT_FOUND = 1030;
constexpr uint16_t TITLE_ERR_NO_SELECTION = 1031;
constexpr uint16_t TITLE_ERR_CANNOT_SCROLL = 1033;
constexpr uint16_t TITLE_ERR_NO_KEYWORD_INDEX = 1034;
constexpr uint16_t TITLE_ERR_WINDOW_CREATE = 1035;
constexpr uint16_t TITLE_ERR_PRINT_NO_WINDOW = 1036;
constexpr uint16_t TITLE_ERR_ORDINAL_RANGE = 1037;
constexpr uint16_t TITLE_ERR_COPY_EMPTY = 1038;
constexpr uint16_t TITLE_ERR_BUSY = 1041;

// Opens a title file (the name may omit ".M14"). A second open of the same file by the same
// thread returns the same handle with one more reference. Null on any failure.
Title* TitleOpen(std::string_view name);
// Called with its value before every read of the title's full-text index; a nonzero result
// abandons the read with that code (a host uses it to cancel a long search).
using TitleIndexCallback = std::function<uint16_t(uintptr_t value)>;
// As TitleOpen; the callback and its value go to the full-text index when it is opened. A
// title already open on this thread keeps the callback it was first opened with.
Title* TitleOpenEx(std::string_view name, TitleIndexCallback callback, uintptr_t value);
// Why an open failed: the code (a container code 0-28 or a title code 1001 and up) and a short
// description for messages, e.g. "|SYSTEM: bad magic". Code 0 and no text after a success.
struct TitleOpenFailure {
  uint16_t code = 0;
  std::string reason;
};
// As TitleOpenEx, and on failure the reason in *failure (when given).
Title* TitleOpenWithReason(std::string_view name, TitleOpenFailure* failure, TitleIndexCallback callback = nullptr,
                           uintptr_t value = 0);
// Drops one reference; the last one closes everything. Ignored for an invalid handle.
void TitleClose(Title* title);
// True while the handle is open.
bool TitleIsValid(const Title* title);

// Information query; the meaning of p, buffer and the result depends on the code.
// Handle results (TI_CONTAINER, TI_BREAKERS, ...) come back as pointer values, 0 on failure;
// the others are numbers, -1 on failure.
intptr_t TitleGetInfo(Title* title, int code, int32_t p, void* buffer);

// Titles never make this program load code: always null with *error = 3 (not found), or
// TITLE_ERR_BAD_ARGUMENT for an invalid handle.
void* TitleLoadLibrary(Title* title, std::string_view name, uint16_t* error);

}  // namespace tb
