/*
 * Reads a file through a buffer of its own. Drain hands out buffered bytes and moves the position,
 * Fill loads the buffer again, and EndEarly cuts the stream short when the file yields less than
 * its size promised. The FILE is ahead of `position_` by the unread bytes, so these have to be
 * drained before more is read from it or skipped.
 */
#include "speech/dorix/data/local_io_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/logging.h"

namespace speech_data {

LocalInputStream::LocalInputStream(const std::string& path, size_t buffer_size)
    : buffer_(std::max<size_t>(buffer_size, 1)), fp_(std::fopen(path.c_str(), "rb")) {
  if (fp_ == nullptr) {
    const int error = errno;
    LOG(ERROR) << "Check failed: fp_ != nullptr Failed to open " << path << " for read: Error "
               << error;
    return;
  }
  struct stat status = {};
  if (fstat(fileno(fp_.get()), &status) == 0 && S_ISREG(status.st_mode)) size_ = status.st_size;
}

bool LocalInputStream::Read(void* destination, size_t count) {
  if (count > Remaining()) return false;
  const size_t start = position_;
  auto* out = static_cast<uint8_t*>(destination);
  // Taken before Drain moves `unread_begin_`.
  const uint8_t* const unread = buffer_.data() + unread_begin_;
  const size_t buffered = Drain(count);
  out = std::copy_n(unread, buffered, out);

  const size_t rest = count - buffered;
  if (rest == 0) return true;
  // A rest smaller than the buffer goes through it, which may also load bytes for later reads; a
  // larger one goes straight to the destination.
  if (rest < buffer_.size()) {
    if (!Fill(rest)) return EndEarly(start);
    std::copy_n(buffer_.data(), Drain(rest), out);
    return true;
  }
  if (std::fread(out, rest, 1, fp_.get()) != 1) return EndEarly(start);
  position_ += rest;
  return true;
}

bool LocalInputStream::Skip(size_t count) {
  if (count > Remaining()) return false;
  const size_t start = position_;
  const size_t rest = count - Drain(count);
  if (rest > 0 && fseeko(fp_.get(), static_cast<off_t>(rest), SEEK_CUR) != 0) {
    return EndEarly(start);
  }
  position_ += rest;
  return true;
}

uint8_t LocalInputStream::Peek() {
  // EndEarly returns false, so a failed Fill ends the stream and Peek gives kEndOfStream.
  const bool has_byte =
      Remaining() > 0 && (unread_begin_ < unread_end_ || Fill(1) || EndEarly(position_));
  return has_byte ? buffer_[unread_begin_] : kEndOfStream;
}

size_t LocalInputStream::Drain(size_t count) {
  const size_t drained = std::min(count, unread_end_ - unread_begin_);
  unread_begin_ += drained;
  position_ += drained;
  return drained;
}

bool LocalInputStream::Fill(size_t needed) {
  // Overwrites the buffer, so no unread bytes may be left in it when this is called.
  unread_begin_ = 0;
  unread_end_ = std::fread(buffer_.data(), 1, buffer_.size(), fp_.get());
  return unread_end_ >= needed;
}

bool LocalInputStream::EndEarly(size_t start) {
  // With both equal nothing remains, so later requests for bytes fail without touching the file.
  position_ = size_ = start;
  unread_begin_ = unread_end_ = 0;
  return false;
}

}  // namespace speech_data
