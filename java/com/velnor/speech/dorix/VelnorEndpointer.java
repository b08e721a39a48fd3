package com.velnor.speech.dorix;

import java.util.Objects;
import java.util.function.Supplier;

/** Tells when speech starts and stops in a stream of mono audio. */
public final class VelnorEndpointer extends ModelUser {
  /** Where an endpointer stands. All of it changes only in a call that scores a frame. */
  public static final class VelnorEndpointerResult {
    /** The {@link #endpointerEvent} while nobody speaks. */
    public static final int NO_SPEECH = 0;

    /** The {@link #endpointerEvent} while somebody speaks. */
    public static final int SPEECH = 1;

    /**
     * The bytes consumed from creation or the latest reset up to the latest scored frame. This is a
     * running total, and it wraps around.
     */
    public int bytesConsumed;

    /** When {@link #endpointerEvent} began, in milliseconds since creation or the latest reset. */
    public long eventTimestampMs;

    /** {@link #SPEECH} or {@link #NO_SPEECH}. */
    public int endpointerEvent;

    VelnorEndpointerResult() {}
  }

  static {
    NativeLibrary.load();
  }

  private static final Supplier<RuntimeException> CLOSED =
      () -> new IllegalStateException("VelnorEndpointer has been closed");

  /**
   * Makes an endpointer that has heard nothing yet.
   *
   * @param endpointerData the model, which may be closed while this endpointer is in use
   * @throws NullPointerException if {@code endpointerData} is null or has been closed
   */
  public VelnorEndpointer(VelnorEndpointerData endpointerData) {
    super(
        Objects.requireNonNull(endpointerData, "endpointerData is null.").record,
        () -> nativeNew(endpointerData),
        CLOSED);
  }

  /**
   * Consumes audio until one frame is scored or none is left. The caller offers the rest again.
   *
   * <p>A call that scores a frame changes {@code bytesConsumed}; one that does not has consumed all
   * that it was offered. So this loop loses no audio. Its subtraction stays right when the totals
   * wrap around:
   *
   * <pre>{@code
   * int fed;       // Bytes that the endpointer has taken; 0 after a reset.
   * int reported;  // The latest bytesConsumed; 0 after a reset.
   *
   * void feed(byte[] audio, int length) {
   *   for (int offset = 0; offset < length; ) {
   *     VelnorEndpointerResult result = endpointer.process(audio, offset, length - offset);
   *     boolean scored = result.bytesConsumed != reported;
   *     int taken = scored ? result.bytesConsumed - fed : length - offset;
   *     reported = result.bytesConsumed;
   *     fed += taken;
   *     offset += taken;
   *     // Look at result.endpointerEvent here.
   *   }
   * }
   * }</pre>
   *
   * @param audioBuffer holds the audio
   * @param startByte where the audio starts; even
   * @param lengthBytes how long it is; even
   * @return the same object on every call, refilled
   * @throws IllegalArgumentException if the buffer is null or a number is odd
   * @throws ArrayIndexOutOfBoundsException if the range is not inside the buffer
   * @throws IllegalStateException if this endpointer has been closed
   */
  public VelnorEndpointerResult process(byte[] audioBuffer, int startByte, int lengthBytes) {
    try (NativeLock.Turn turn = lock.enter()) {
      return nativeProcess(handle, audioBuffer, startByte, lengthBytes);
    }
  }

  /**
   * Forgets all audio, and sets the result's fields to 0.
   *
   * @throws IllegalStateException if this endpointer has been closed
   */
  public void reset() {
    try (NativeLock.Turn turn = lock.enter()) {
      nativeReset(handle);
    }
  }

  @Override
  void closeNative(long handle) {
    nativeClose(handle);
  }

  private static native long nativeNew(VelnorEndpointerData endpointerData);

  private static native VelnorEndpointerResult nativeProcess(
      long handle, byte[] audioBuffer, int startByte, int lengthBytes);

  private static native void nativeReset(long handle);

  private static native void nativeClose(long handle);
}
