#pragma once
// Files inside titles for readers that take a file name (picture readers, the image window):
// a name "TITLE.M14+NAME" opens the baggage file NAME of the title file TITLE.M14, once the
// title I/O procedure is installed. Other names open files on disk.

#include <cstdint>
#include <memory>
#include <string_view>


namespace tb {

// The multimedia I/O codes this procedure reports.
constexpr uint16_t MMIO_ERR_CANNOT_OPEN = 257;
constexpr uint16_t MMIO_ERR_BAD_NAME = 259;
// The procedure's four-character code: "M", "1", "4", space.
constexpr uint32_t kTitleIoFourCC = uint32_t('M') | uint32_t('1') << 8 | uint32_t('4') << 16 | uint32_t(' ') << 24;

// A read-and-seek stream. Writes always fail.
class MediaStream {
 public:
  virtual ~MediaStream() = default;
  // Bytes read, 0 at the end, -1 on failure.
  virtual int32_t read(void* buffer, int32_t count) = 0;
  // origin 0 start, 1 current, 2 end; the new position or -1.
  virtual int32_t seek(int32_t offset, int origin) = 0;
  int32_t write(const void*, int32_t) { return -1; }
  int32_t flush() { return -1; }
};

// Registers the ".M14" procedure and turns off loading of embedded-window libraries named by
// titles (embedded windows then come only from the program's own classes). Called once at
// start-up; RemoveTitleIoProc undoes the registration.
void InstallTitleIoProc();
void RemoveTitleIoProc();
bool TitleIoProcInstalled();
// Whether display objects made from now on may load embedded-window libraries.
bool EmbeddedDllLoadingEnabled();

// The multimedia file interface: names whose file part has ".M14+" open the title and its
// baggage file NAME when the procedure is installed; anything else is a file on disk
// (case-insensitive path). Null with MMIO_ERR_BAD_NAME or MMIO_ERR_CANNOT_OPEN in `error`.
std::unique_ptr<MediaStream> OpenMediaFile(std::string_view name, uint16_t* error);

}  // namespace tb
