package com.velnor.speech.dorix;

import java.io.IOException;
import java.io.InputStream;
import java.util.Objects;

/** Reads whole samples from a stream that may return any number of bytes. */
final class SampleSource {
  static final int BYTES_PER_SAMPLE = 2;

  private final InputStream stream;
  private boolean hasHalfSample;
  private byte halfSample;
  private boolean ended;

  SampleSource(InputStream stream, String name) {
    this.stream = Objects.requireNonNull(stream, name + " must not be null");
  }

  /**
   * Reads from the stream once, and returns the even number of bytes that are now in {@code
   * buffer} at {@code offset}; it may be 0. {@code length} must be even and positive. Half a sample
   * waits for the next read, and is dropped at the end of the stream.
   */
  int read(byte[] buffer, int offset, int length) throws IOException {
    int count = 0;
    if (hasHalfSample) {
      buffer[offset] = halfSample;
      count = 1;
    }
    int fresh = stream.read(buffer, offset + count, length - count);
    if (fresh < 0) {
      ended = true;
      return 0;
    }
    count += fresh;
    hasHalfSample = count % BYTES_PER_SAMPLE != 0;
    if (hasHalfSample) {
      halfSample = buffer[offset + --count];
    }
    return count;
  }

  /** The bytes of whole samples that can be read without waiting. */
  long available() throws IOException {
    long bytes = stream.available() + (hasHalfSample ? 1L : 0L);
    return bytes - bytes % BYTES_PER_SAMPLE;
  }

  boolean hasEnded() {
    return ended;
  }

  void close() throws IOException {
    stream.close();
  }
}
