package com.velnor.speech.dorix;

import java.io.IOException;
import java.io.InputStream;

/** Hands out, in reads of any size, the whole samples that a native record produces. */
abstract class ProcessedInputStream extends InputStream {
  private static final int OUTPUT_BYTES = 4096;

  /**
   * Taken around each native call and never while a source is read, so that closing waits for the
   * one and not for the other.
   */
  final NativeLock nativeLock;

  /** The native record, or 0 once it is closed. Written under {@link #nativeLock}. */
  volatile long handle;

  /** Held for the whole of a read. It guards the buffers, the subclass's too. */
  private final Object readLock = new Object();

  private final byte[] output = new byte[OUTPUT_BYTES];
  private int outputEnd;

  /** The unread bytes before {@link #outputEnd}. Asking for it must not wait for a read. */
  private volatile int available;

  /**
   * The native calls that have processed audio. Each has a fixed cost, which gathering what the
   * sources have ready spreads over about a buffer of audio, however little each read gives. The
   * tests compare it across ways of cutting the same audio.
   */
  long processCalls;

  ProcessedInputStream(String name) {
    nativeLock = new NativeLock(() -> new IllegalStateException(name + " has been closed"));
  }

  /**
   * Writes at least one sample to the front of {@code output}, reading the sources for as long as
   * that takes. Returns the number of bytes, or 0 when there will be no more.
   */
  abstract int produce(byte[] output) throws IOException;

  abstract void closeNative(long handle);

  abstract void closeSources() throws IOException;

  /** Takes the turn for a native call that processes audio, and counts the call. */
  NativeLock.Turn enterToProcess() {
    NativeLock.Turn turn = nativeLock.enter();
    processCalls++;
    return turn;
  }

  /**
   * Reads one byte.
   *
   * @return the byte, from 0 to 255, or -1 at the end of the stream
   * @throws IOException if a source fails; no audio is lost, and the read may be repeated. What
   *     else a source throws passes on in the same way. When a source fails after giving some
   *     bytes, what they give is returned first, and the read that next needs that source throws;
   *     an error leaves at once, and what came before it is returned by the next read.
   * @throws IllegalStateException if this stream has been closed
   */
  @Override
  public int read() throws IOException {
    synchronized (readLock) {
      nativeLock.checkOpen();
      return awaitOutput() ? output[take(1)] & 0xff : -1;
    }
  }

  /**
   * Reads what is ready, and waits for the source only while nothing is. Neither the range nor the
   * number of bytes read need be even.
   *
   * <p>Once it has some bytes of a source, a read takes no more of it than the source says is
   * ready, through {@link InputStream#available}, and hands out what they give before the source
   * is read again. So a live source is never waited for while there is output to give. A source
   * that gives a few bytes a read and says what it has ready costs no more native calls than one
   * that gives whole buffers; one that always says that it has nothing ready costs a call a read.
   *
   * @param buffer receives the bytes
   * @param offset where the first byte goes
   * @param length the most bytes to read
   * @return the number of bytes read, or -1 at the end of the stream
   * @throws IOException if a source fails; no audio is lost, and the read may be repeated. What
   *     else a source throws passes on in the same way. When a source fails after giving some
   *     bytes, what they give is returned first, and the read that next needs that source throws;
   *     an error leaves at once, and what came before it is returned by the next read.
   * @throws IllegalStateException if this stream has been closed
   */
  @Override
  public int read(byte[] buffer, int offset, int length) throws IOException {
    synchronized (readLock) {
      nativeLock.checkOpen();
      if (offset < 0 || length < 0 || length > buffer.length - offset) {
        throw new ArrayIndexOutOfBoundsException("offset and length are outside the buffer");
      }
      if (length == 0) {
        return 0;
      }
      if (!awaitOutput()) {
        return -1;
      }
      int count = Math.min(length, available);
      System.arraycopy(output, take(count), buffer, offset, count);
      return count;
    }
  }

  /**
   * Tells how much has been processed and not yet read.
   *
   * @return the number of bytes that can be read without touching a source
   * @throws IllegalStateException if this stream has been closed
   */
  @Override
  public int available() {
    nativeLock.checkOpen();
    return available;
  }

  /**
   * Frees the native memory and closes the sources; a second call does nothing. Any thread may call
   * this. It waits for the native call under way, if there is one, and never for a source. A read
   * that is under way may still return the bytes that it has; otherwise it fails, with its source's
   * exception or with {@link IllegalStateException}. Every read that begins later throws {@link
   * IllegalStateException}.
   *
   * @throws IOException if a source fails to close
   */
  @Override
  public void close() throws IOException {
    try (NativeLock.Turn turn = nativeLock.enterToClose()) {
      if (handle == 0) {
        return;
      }
      closeNative(handle);
      handle = 0;
    }
    closeSources();
  }

  private boolean awaitOutput() throws IOException {
    if (available == 0) {
      outputEnd = produce(output);
      available = outputEnd;
    }
    return available > 0;
  }

  /** Marks {@code count} bytes of the output as read, and returns where they start. */
  private int take(int count) {
    int start = outputEnd - available;
    available -= count;
    return start;
  }
}
