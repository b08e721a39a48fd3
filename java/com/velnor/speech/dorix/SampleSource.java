package com.velnor.speech.dorix;

import java.io.IOException;
import java.io.InputStream;
import java.util.Objects;

/**
 * Reads whole samples from a stream that may return any number of bytes, and gathers them, so that
 * a stream that gives a few bytes a read costs the native side no more calls than one that gives
 * whole buffers.
 */
final class SampleSource {
  static final int BYTES_PER_SAMPLE = 2;

  private final InputStream stream;
  private boolean hasHalfSample;
  private byte halfSample;
  private boolean ended;

  /*
   * An end or a failure that a gather met after it had some bytes. Those bytes are handed on first,
   * and the next read reports it, so that the caller sees the end or the failure where it would
   * have, had the stream given them all on one read.
   */
  private boolean endPending;
  private IOException pendingFailure;

  SampleSource(InputStream stream, String name) {
    this.stream = Objects.requireNonNull(stream, name + " must not be null");
  }

  /**
   * Reads from the stream once, and returns the even number of bytes that are now in {@code
   * buffer} at {@code offset}; it may be 0. {@code length} must be even and positive. Half a sample
   * waits for the next read, and is dropped at the end of the stream.
   */
  int read(byte[] buffer, int offset, int length) throws IOException {
    int count = readOnce(buffer, offset, length);
    if (count < 0) {
      ended = true;
      return 0;
    }
    return count;
  }

  /**
   * Reads as {@link #read} does, again and again until at least {@code enough} bytes are in or the
   * stream ends or fails; each read asks for all the room that is left. So a stream that fills
   * {@code enough} on one read is read just as by {@link #read}.
   */
  int gather(byte[] buffer, int offset, int length, int enough) throws IOException {
    int count = 0;
    while (count < enough) {
      int fresh;
      try {
        fresh = readOnce(buffer, offset + count, length - count);
      } catch (IOException e) {
        if (count == 0) {
          throw e;
        }
        pendingFailure = e;
        break;
      }
      if (fresh < 0) {
        ended = count == 0;
        endPending = !ended;
        break;
      }
      count += fresh;
    }
    return count;
  }

  /** Like {@link #read}, but returns -1 at the end in place of noting it. */
  private int readOnce(byte[] buffer, int offset, int length) throws IOException {
    if (pendingFailure != null) {
      IOException failure = pendingFailure;
      pendingFailure = null;
      throw failure;
    }
    if (endPending) {
      endPending = false;
      return -1;
    }
    int count = 0;
    if (hasHalfSample) {
      buffer[offset] = halfSample;
      count = 1;
    }
    int fresh = stream.read(buffer, offset + count, length - count);
    if (fresh < 0) {
      return -1;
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
