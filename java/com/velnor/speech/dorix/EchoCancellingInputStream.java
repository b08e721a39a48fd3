package com.velnor.speech.dorix;

import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;

/**
 * Takes the echo of a loudspeaker out of a microphone's audio. Both are mono, at the same rate.
 *
 * <p>First the canceller looks for the delay of the echo, and holds the audio back meanwhile: for
 * up to about 1.3 seconds with the default settings, after which it comes out unchanged. Once it
 * has {@linkplain #isLatched latched}, it erases the echo.
 *
 * <p>Every sample of the mixed stream comes out, and this stream ends when that one has. A
 * reference that has ended counts as silence. The reference is never waited for beyond the point
 * that the mixed stream has reached, nor at all once the mixed stream has ended.
 */
public final class EchoCancellingInputStream extends ProcessedInputStream {
  /** What nativeProcess returns when it has to be given more input. */
  private static final int NOTHING_MOVED = -1;

  /**
   * The most that is asked of a source at a time, and what is gathered for a call when the source
   * gives less on each read and has that much ready.
   */
  private static final int READ_BYTES = 2048;

  static {
    NativeLibrary.load();
  }

  private final SampleSource mixed;
  private final SampleSource reference;
  private byte[] mixedInputBuffer = new byte[READ_BYTES];
  private final byte[] referenceInputBuffer = new byte[READ_BYTES];

  /** How many more bytes have been read of the mixed stream than of the reference. */
  private long mixedLead;

  private boolean referenceIsSilent;
  private boolean flushing;

  // Written by nativeProcess, which moves the unconsumed input to the front of each buffer.
  private int mixedInputBufferWritePos;
  private int referenceInputBufferWritePos;
  private boolean latched;
  private int alignmentIndex;

  /**
   * Wraps two sources, which are closed with this stream.
   *
   * @param mixedSource what the microphone records
   * @param referenceSource what the loudspeaker plays
   * @param echoCancellerConfig an encoded configuration; an empty array gives the defaults
   * @param sampleRate the rate of both sources, in Hz
   * @throws IllegalArgumentException if the configuration cannot be read
   * @throws OutOfMemoryError also if no canceller can be built with these settings at this rate
   */
  public EchoCancellingInputStream(
      InputStream mixedSource,
      InputStream referenceSource,
      byte[] echoCancellerConfig,
      int sampleRate) {
    super("EchoCancellingInputStream");
    mixed = new SampleSource(mixedSource, "mixedSource", this::countMixed);
    reference = new SampleSource(referenceSource, "referenceSource", this::countReference);
    handle = nativeNew(echoCancellerConfig, sampleRate);
  }

  /**
   * Tells whether the delay of the echo has been found.
   *
   * @return whether the echo is being erased
   * @throws IllegalStateException if this stream has been closed
   */
  public boolean isLatched() {
    try (NativeLock.Turn turn = nativeLock.enter()) {
      return latched;
    }
  }

  /**
   * Tells how the sources line up, once the canceller has latched.
   *
   * @return n, where mixed sample k holds the echo of reference sample k + n; so an echo that is
   *     200 samples late gives -200
   * @throws IllegalStateException if this stream has been closed
   */
  public int getAlignmentIndex() {
    try (NativeLock.Turn turn = nativeLock.enter()) {
      return alignmentIndex;
    }
  }

  /**
   * Tells how much output one erased frame gives, which is a good size for reads.
   *
   * @return a size in bytes
   * @throws IllegalStateException if this stream has been closed
   */
  public int getIdealOutputSize() {
    try (NativeLock.Turn turn = nativeLock.enter()) {
      return nativeGetIdealOutputSize(handle);
    }
  }

  @Override
  int produce(byte[] output) throws IOException {
    while (!flushing) {
      int count = process(output);
      if (count > 0) {
        return count;
      }
      if (count == NOTHING_MOVED) {
        supplyInput();
      }
    }
    try (NativeLock.Turn turn = enterToProcess()) {
      return nativeFlush(handle, output, 0, output.length);
    }
  }

  private int process(byte[] output) {
    try (NativeLock.Turn turn = enterToProcess()) {
      return nativeProcess(
          handle,
          mixedInputBuffer,
          mixedInputBufferWritePos,
          referenceInputBuffer,
          referenceInputBufferWritePos,
          output,
          0,
          output.length);
    }
  }

  /** Finds more input for a canceller that has stalled, or starts the flush. */
  private void supplyInput() throws IOException {
    // With mixed audio on offer, only the lack of a reference can stall it.
    boolean needsReference = mixedInputBufferWritePos > 0;
    int room = referenceInputBuffer.length - referenceInputBufferWritePos;
    int readable = (int) Math.min(room, readableReferenceBytes());
    if (readable > 0 && (needsReference || mixed.hasEnded())) {
      readReference(readable);
    } else if (needsReference && (referenceIsSilent || mixed.hasEnded())) {
      supplySilence();
    } else if (mixed.hasEnded()) {
      flushing = true;
    } else {
      readMixed();
    }
  }

  /** How much of the reference can be asked for without a risk of waiting for good. */
  private long readableReferenceBytes() {
    if (referenceIsSilent) {
      return 0;
    }
    return mixed.hasEnded() ? reference.available() : mixedLead;
  }

  private void readReference(int length) throws IOException {
    reference.gather(referenceInputBuffer, referenceInputBufferWritePos, length, length);
    referenceIsSilent = reference.hasEnded();
  }

  private void countReference(int bytes) {
    referenceInputBufferWritePos += bytes;
    mixedLead -= bytes;
  }

  private void supplySilence() {
    referenceIsSilent = true;
    Arrays.fill(
        referenceInputBuffer, referenceInputBufferWritePos, referenceInputBuffer.length, (byte) 0);
    referenceInputBufferWritePos = referenceInputBuffer.length;
  }

  /**
   * The aligner wants the reference some way ahead of the mixed audio. That much of the mixed audio
   * waits here, so that two live sources are read in step and neither overruns. Once it has gone,
   * the buffer shrinks again: a VM that checks native calls copies all of it on each.
   */
  private void readMixed() throws IOException {
    int length = mixedInputBuffer.length;
    if (length - mixedInputBufferWritePos < READ_BYTES) {
      length *= 2;
    } else if (mixedInputBufferWritePos + READ_BYTES <= length / 4) {
      length /= 2;
    }
    if (length != mixedInputBuffer.length) {
      mixedInputBuffer = Arrays.copyOf(mixedInputBuffer, length);
    }
    mixed.gather(mixedInputBuffer, mixedInputBufferWritePos, READ_BYTES, READ_BYTES);
  }

  private void countMixed(int bytes) {
    mixedInputBufferWritePos += bytes;
    mixedLead += bytes;
  }

  @Override
  void closeNative(long handle) {
    nativeClose(handle);
  }

  @Override
  void closeSources() throws IOException {
    try {
      mixed.close();
    } finally {
      reference.close();
    }
  }

  private static native long nativeNew(byte[] echoCancellerConfig, int sampleRate);

  private native int nativeProcess(
      long handle,
      byte[] mixedInput,
      int mixedBytesRead,
      byte[] referenceInput,
      int referenceBytesRead,
      byte[] output,
      int outputByteOffset,
      int outputSizeBytes);

  private static native int nativeFlush(
      long handle, byte[] output, int outputByteOffset, int outputSizeBytes);

  private static native int nativeGetIdealOutputSize(long handle);

  private static native void nativeClose(long handle);
}
