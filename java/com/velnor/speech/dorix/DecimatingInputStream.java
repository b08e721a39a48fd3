package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.SampleSource.BYTES_PER_SAMPLE;

import java.io.IOException;
import java.io.InputStream;

/**
 * Lowers the sample rate of a stream of mono audio.
 *
 * <pre>{@code
 * try (InputStream audio = new DecimatingInputStream(microphone, 48000, 16000, 480)) {
 *   int length = audio.read(buffer);
 * }
 * }</pre>
 *
 * <p>The output depends only on the input, never on how either is cut into reads.
 */
public final class DecimatingInputStream extends ProcessedInputStream {
  /** More would gain no speed. */
  private static final int MAX_BUFFER_SAMPLES = 1 << 16;

  /** The most native calls that a second of audio makes, for each has a fixed cost. */
  private static final int MAX_CALLS_PER_SECOND = 1000;

  static {
    NativeLibrary.load();
  }

  private final SampleSource source;
  private final byte[] inputBuffer;

  /**
   * What a call is given once the source has it ready, however little each read returns: the ideal
   * buffer, or all the room that is left when that is less.
   */
  private final int idealInputBytes;

  /** The end of the unconsumed input, which nativeProcess moves to the front of the buffer. */
  private int inputBufferWritePos;

  /**
   * Wraps a source, which is closed with this stream.
   *
   * @param source the audio to decimate
   * @param inputSampleRate the source's rate, in Hz
   * @param outputSampleRate the rate to give, in Hz; it must be lower
   * @param idealBufferSize about how many samples to ask of the source at a time; it is raised to
   *     a millisecond's, and as much of that as the source has ready is gathered for each native
   *     call
   * @throws IllegalArgumentException if a number is not positive, or the rate would not fall
   */
  public DecimatingInputStream(
      InputStream source, int inputSampleRate, int outputSampleRate, int idealBufferSize) {
    super("DecimatingInputStream");
    this.source = new SampleSource(source, "source", count -> inputBufferWritePos += count);
    int bufferSamples =
        Math.min(atLeastAMillisecond(idealBufferSize, inputSampleRate), MAX_BUFFER_SAMPLES);
    handle = nativeNew(inputSampleRate, outputSampleRate, bufferSamples);
    idealInputBytes = bufferSamples * BYTES_PER_SAMPLE;
    try {
      bufferSamples += nativeGetExtraSamplesNeededInInput(handle);
      inputBuffer = new byte[bufferSamples * BYTES_PER_SAMPLE];
    } catch (OutOfMemoryError e) {
      nativeClose(handle);
      throw e;
    }
  }

  /**
   * A buffer of at least a millisecond of the source, so that a tiny one at a high rate does not
   * make a native call of every few samples; what the native side refuses is passed on as it is.
   */
  private static int atLeastAMillisecond(int idealBufferSize, int inputSampleRate) {
    if (idealBufferSize < 1) {
      return idealBufferSize;
    }
    return Math.max(idealBufferSize, inputSampleRate / MAX_CALLS_PER_SECOND);
  }

  @Override
  int produce(byte[] output) throws IOException {
    while (true) {
      int count;
      try (NativeLock.Turn turn = enterToProcess()) {
        count = nativeProcess(handle, inputBuffer, inputBufferWritePos, output, 0, output.length);
      }
      if (count > 0 || source.hasEnded()) {
        return count;
      }
      int room = inputBuffer.length - inputBufferWritePos;
      int enough = Math.min(room, idealInputBytes);
      source.gather(inputBuffer, inputBufferWritePos, room, enough);
    }
  }

  @Override
  void closeNative(long handle) {
    nativeClose(handle);
  }

  @Override
  void closeSources() throws IOException {
    source.close();
  }

  private static native long nativeNew(
      int inputSampleRate, int outputSampleRate, int idealBufferSize);

  private static native int nativeGetExtraSamplesNeededInInput(long handle);

  private native int nativeProcess(
      long handle,
      byte[] input,
      int inputLength,
      byte[] output,
      int outputOffset,
      int outputLength);

  private static native void nativeClose(long handle);
}
