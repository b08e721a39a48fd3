package com.velnor.speech.dorix;

import java.io.IOException;
import java.io.InputStream;
import java.util.Objects;
import java.util.function.IntConsumer;

/**
 * Reads whole samples from a stream that may return any number of bytes, and gathers what it has
 * ready, so that a stream that gives a few bytes a read costs the native side no more calls than
 * one that gives whole buffers, and a live stream is never waited for while there is audio to hand
 * on.
 */
final class SampleSource {
  static final int BYTES_PER_SAMPLE = 2;

  private final InputStream stream;

  /**
   * Counts the bytes of each read as soon as they are in, so that whatever leaves a gather, no byte
   * that it had is lost.
   */
  private final IntConsumer counter;

  private boolean hasHalfSample;
  private byte halfSample;
  private boolean ended;

  /**
   * What the stream last said it had ready, less what it has given since. A gather asks once, and
   * again only when that is used up, since a stream of a few bytes a read may say that much more is
   * ready.
   */
  private long streamReady;

  /*
   * An end or a failure that a gather met after it had some bytes. Those bytes are handed on first,
   * and the next read reports it, so that the caller sees the end or the failure where it would
   * have, had the stream given them all on one read.
   */
  private boolean endPending;
  private Exception pendingFailure;

  /** {@code counter} is told how many bytes of whole samples each read adds, once they are in. */
  SampleSource(InputStream stream, String name, IntConsumer counter) {
    this.stream = Objects.requireNonNull(stream, name + " must not be null");
    this.counter = counter;
  }

  /**
   * Reads into {@code buffer} at {@code offset} until at least {@code enough} bytes of whole
   * samples are in, or the stream has no more ready, or it ends or fails. Only the first read may
   * wait: each later one asks for no more than the stream says is ready, so that a live stream is
   * never waited for while some bytes are in. Each read asks for all the room that is left of
   * {@code length}, or what is ready when that is less, so a stream that fills {@code enough} on
   * one read is read just once. Both must be even, and {@code enough} positive and at most {@code
   * length}. Half a sample waits for the next read, and is dropped at the end of the stream.
   *
   * <p>An end, an IOException or a RuntimeException met after some bytes is held back for the next
   * gather. Anything else, an error above all, leaves at once, and the bytes before it stay counted
   * for the caller to process.
   */
  void gather(byte[] buffer, int offset, int length, int enough) throws IOException {
    int count = 0;
    streamReady = 0;
    while (count < enough) {
      int most = length - count;
      if (count > 0) {
        if (streamReady <= 0) {
          streamReady = streamAvailable();
        }
        most = (int) Math.min(most, wholeSamples(streamReady));
        if (most == 0) {
          return;
        }
      }
      int fresh;
      try {
        fresh = read(buffer, offset + count, most);
      } catch (IOException | RuntimeException e) {
        if (count == 0) {
          throw e;
        }
        pendingFailure = e;
        return;
      }
      if (fresh < 0) {
        ended = count == 0;
        endPending = !ended;
        return;
      }
      count += fresh;
      counter.accept(fresh);
    }
  }

  /** Reads once, and returns the bytes of whole samples that are now in, or -1 at the end. */
  private int read(byte[] buffer, int offset, int length) throws IOException {
    if (pendingFailure != null) {
      Exception failure = pendingFailure;
      pendingFailure = null;
      if (failure instanceof IOException) {
        throw (IOException) failure;
      }
      throw (RuntimeException) failure;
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
    streamReady -= fresh;
    count += fresh;
    hasHalfSample = count % BYTES_PER_SAMPLE != 0;
    if (hasHalfSample) {
      halfSample = buffer[offset + --count];
    }
    return count;
  }

  /** The bytes of whole samples that can be read without waiting. */
  long available() {
    return wholeSamples(streamAvailable());
  }

  /** The bytes of whole samples that {@code streamBytes} more of the stream would make. */
  private long wholeSamples(long streamBytes) {
    long bytes = streamBytes + (hasHalfSample ? 1 : 0);
    return bytes - bytes % BYTES_PER_SAMPLE;
  }

  /**
   * What the stream says it has ready. That only advises, so a stream that fails to say is taken to
   * have nothing ready: no audio is lost by that, and a real fault shows on the read that follows.
   * Were it reported, a stream that cannot tell would fail every other read.
   */
  private long streamAvailable() {
    try {
      return Math.max(stream.available(), 0);
    } catch (IOException | RuntimeException e) {
      return 0;
    }
  }

  boolean hasEnded() {
    return ended;
  }

  void close() throws IOException {
    stream.close();
  }
}
