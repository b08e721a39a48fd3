#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "speech/dorix/data/input_stream.h"

namespace speech_data {

// A stream over a regular file, as long as the file was when it was opened. Should the file shrink
// or fail later, the stream ends there. One that cannot be opened is logged, and is empty.
class LocalInputStream final : public InputStream {
 public:
  LocalInputStream(const std::string& path, size_t buffer_size);

  bool Read(void* destination, size_t count) override;
  bool Skip(size_t count) override;
  uint8_t Peek() override;
  size_t Position() const override { return position_; }
  size_t Remaining() const override { return size_ - position_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  // Consumes up to `count` buffered bytes, and returns how many.
  size_t Drain(size_t count);
  // Refills the drained buffer. False when that gives fewer than `needed` bytes.
  bool Fill(size_t needed);
  // After a failure the file's own position is unknown, so nothing more may be read. The failed
  // operation, which began at `start`, consumes nothing.
  bool EndEarly(size_t start);

  std::vector<uint8_t> buffer_;
  size_t unread_begin_ = 0;
  size_t unread_end_ = 0;
  size_t position_ = 0;
  size_t size_ = 0;
  std::unique_ptr<std::FILE, FileCloser> fp_;
};

}  // namespace speech_data
