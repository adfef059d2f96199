#pragma once
// Baggage files: files stored inside a title (pictures, group files) or beside it, read
// through a small file interface, also by a background reader.
//
// Errors go to the caller's location: TITLE_ERR_BAGGAGE_NOT_FOUND (1004) when the file cannot
// be opened, TITLE_ERR_BAD_ARGUMENT (1012) for an empty name or an in-title file without a
// title, TITLE_ERR_OUT_OF_MEMORY (1001).

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tomebox/title.h"

namespace tb {

struct BaggageFile;
struct AsyncRead;

// Background-reader error when its thread cannot be started.
constexpr uint16_t BAGGAGE_ERR_NO_THREAD = 2001;
constexpr int32_t kAsyncDefaultChunk = 1024;

// In-title: `name` (cut to 258 characters) as an internal file of `title`, else its upper-case
// form. Otherwise a file on disk (`title` may be null); its path is resolved without regard
// to letter case.
BaggageFile* BaggageOpen(Title* title, std::string_view name, bool inTitle, uint16_t* error);
// Bytes read (0 at the end), or -1.
int32_t BaggageRead(BaggageFile* file, void* buffer, int32_t count, uint16_t* error);
// origin 0 start, 1 current, 2 end; the new position, or -1.
int32_t BaggageSeek(BaggageFile* file, int32_t offset, int origin, uint16_t* error);
int32_t BaggageSize(BaggageFile* file, uint16_t* error);
void BaggageClose(BaggageFile* file, uint16_t* error);

// The bytes from `start`: `length` of them, or all to the end when `length` is 0. The block
// has the asked length; *bytesRead says how much of it was filled.
std::optional<std::vector<uint8_t>> BaggageReadAll(Title* title, std::string_view name, bool inTitle, int32_t start,
                                                   int32_t length, int32_t* bytesRead, uint16_t* error);

// Called after every chunk with the caller's value, on the reader's thread.
using AsyncReadCallback = std::function<void(intptr_t value)>;

// Reads `initialBytes` at once; when the file has more to give, a reader thread is made
// paused (AsyncReadPause(read, true) starts it) that reads the rest in chunks of `chunkSize`
// (kAsyncDefaultChunk when 0 or less).
AsyncRead* AsyncReadStart(Title* title, AsyncReadCallback callback, intptr_t value, int32_t initialBytes,
                          int32_t chunkSize, std::string_view name, bool inTitle, int32_t start, int32_t length,
                          uint16_t* error);
// The reader's error (0 when none); bytes read so far, total to read, and the destination
// (valid up to the bytes read, until AsyncReadClose).
uint16_t AsyncReadStatus(AsyncRead* read, int32_t* bytesRead, int32_t* total, const uint8_t** destination);
// resume false pauses the reader after its current chunk; true lets it go on.
void AsyncReadPause(AsyncRead* read, bool resume);
// Stops the reader, waits for its thread and frees everything.
void AsyncReadClose(AsyncRead* read, uint16_t* error);

}  // namespace tb
