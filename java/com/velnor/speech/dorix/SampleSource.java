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
   * Reads from the stream until at least {@code enough} bytes of whole samples are in {@code
   * buffer} at {@code offset}, or it ends or fails, and returns how many; it may be 0. Each read
   * asks for all the room that is left of {@code length}, so a stream that fills {@code enough} on
   * one read is read just once. Both must be even, and {@code enough} positive and at most {@code
   * length}. Half a sample waits for the next read, and is dropped at the end of the stream.
   */
  int gather(byte[] buffer, int offset, int length, int enough) throws IOException {
    int count = 0;
    while (count < enough) {
      int fresh;
      try {
        fresh = read(buffer, offset + count, length - count);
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

  /** Reads once, and returns the bytes of whole samples that are now in, or -1 at the end. */
  private int read(byte[] buffer, int offset, int length) throws IOException {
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
