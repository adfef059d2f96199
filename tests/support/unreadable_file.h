#pragma once
// Makes an existing file unreadable (but writable) for the life of the object. Tests often run as root, whom
// file permissions do not stop: the calling thread then also drops its right to override them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) from its effective set until the object goes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace tb::testing {

class UnreadableFile {
 public:
  explicit UnreadableFile(std::filesystem::path path) : path_(std::move(path)) {
    saved_ = std::filesystem::status(path_).permissions();
    // Still writable: only reading is what fails.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write);
    if (::geteuid() == 0 && Get()) {
      __u32 keep = caps_[0].effective;
      keep &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      __user_cap_data_struct lowered[2] = {caps_[0], caps_[1]};
      lowered[0].effective = keep;
      dropped_ = Set(lowered);
    }
  }
  ~UnreadableFile() {
    if (dropped_) Set(caps_);
    std::error_code ec;
    std::filesystem::permissions(path_, saved_, ec);
  }
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

  // Whether the file really cannot be opened for reading now.
  bool active() const {
    if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
      std::fclose(f);
      return false;
    }
    return true;
  }

 private:
  bool Get() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, caps_) == 0;
  }
  static bool Set(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  std::filesystem::path path_;
  std::filesystem::perms saved_{};
  __user_cap_data_struct caps_[2]{};
  bool dropped_ = false;
};

}  // namespace tb::testing
