package com.velnor.speech.dorix;

import java.util.Objects;
import java.util.function.Supplier;

/**
 * Hears key phrases in a stream of audio, and tells which of the enrolled speakers said them.
 *
 * <p>To enrol a speaker, make a recognizer with one empty slot, {@code new byte[1][]}, and call
 * {@link #adaptSpeakerModel} after each of a few detections. Store the last model that it returns,
 * and give that to later recognizers.
 */
public final class VelnorHotwordRecognizer extends ModelUser {
  /** What one call of {@link #process} found. */
  public static final class VelnorHotwordResult {
    /** Where one phrase stands. All but its text is 0 or false while only the first stage runs. */
    public static final class HotwordResult {
      /** Whether this phrase was detected. */
      public boolean hotwordFired;

      /** Whether it scored just under its threshold, which counts only for a known voice. */
      public boolean hotwordLowConfidence;

      /** From 0 to 1. */
      public float hotwordScore;

      /** When the phrase began, in milliseconds since creation or the latest reset. */
      public long hotwordStartTime;

      /** When it ended, likewise. */
      public long hotwordEndTime;

      /** Whether the score had begun to fall when the phrase fired. */
      public boolean hotwordEndHint;

      /** The mean signal power during the phrase. */
      public float hotwordPower;

      /** The mean signal power before it. */
      public float backgroundPower;

      /** The text; null until the main detector first reports, and if the model gives none. */
      public String phrase;

      HotwordResult() {}
    }

    /** Who said the phrase. */
    public static final class SpeakerResult {
      /** The slot whose speaker is most alike, however little; -1 if nobody is enrolled. */
      public int bestSpeaker;

      /** Whether the best score is high enough to take it for that speaker. */
      public boolean speakerDetected;

      /** Whether it is high enough to adapt that speaker's model to the phrase. */
      public boolean shouldAdapt;

      /** Whether it is high enough to trust. */
      public boolean authenticated;

      /** For each slot, from 0 to 1; 0 where nobody is enrolled. */
      public float[] speakerScores;

      SpeakerResult() {}
    }

    /** The bytes that this one call consumed, of all channels together. */
    public int bytesConsumed;

    /** Always true; it takes a {@link VelnorEndpointer} to tell speech from silence. */
    public boolean speechDetected;

    /** Whether a phrase was detected. */
    public boolean hotwordDetected;

    /** One for each phrase of the model. */
    public HotwordResult[] hotwordResults;

    /** Null unless the verifier ran in this call and the recognizer was given speaker slots. */
    public SpeakerResult speakerResult;

    VelnorHotwordResult() {}
  }

  /** What {@link #adaptSpeakerModel} made. */
  public static final class AdaptSpeakerModelResult {
    /** The adapted model, to be stored. */
    public byte[] speakerModel;

    /** n / (n + 1) for a model that was made from n phrases. */
    public float modelScore;

    AdaptSpeakerModelResult() {}
  }

  static {
    NativeLibrary.load();
  }

  private static final Supplier<RuntimeException> CLOSED =
      () -> new IllegalStateException("VelnorHotwordRecognizer has been closed");

  /** What {@link #newSpeakerFromProcessedAudio} says once closing has begun, as its native does. */
  private static final Supplier<RuntimeException> STATE_CLOSED =
      () -> new IllegalStateException("VelnorHotwordDataState has been closed");

  /**
   * Makes a recognizer that does not say who spoke.
   *
   * @param hotwordData the model, which may be closed while this recognizer is in use
   * @throws NullPointerException if {@code hotwordData} is null or has been closed
   */
  public VelnorHotwordRecognizer(VelnorHotwordData hotwordData) {
    super(recordOf(hotwordData), () -> nativeNew(hotwordData), CLOSED);
  }

  /**
   * Makes a recognizer with a slot for each speaker.
   *
   * @param hotwordData the model, which may be closed while this recognizer is in use
   * @param speakerModelBytes the speakers' models, which are copied; null leaves a slot empty
   * @throws NullPointerException if an argument is null, or {@code hotwordData} has been closed
   * @throws IllegalArgumentException if a speaker model is damaged or from another verifier, or if
   *     scoring every slot at each detection would take longer than the model allows
   * @throws UnsupportedOperationException if there are slots, but the model has no verifier
   */
  public VelnorHotwordRecognizer(VelnorHotwordData hotwordData, byte[][] speakerModelBytes) {
    super(recordOf(hotwordData), () -> nativeNew(hotwordData, speakerModelBytes), CLOSED);
  }

  /**
   * Consumes audio until a phrase is detected or none is left; of several channels, it consumes at
   * most {@link VelnorHotwordData#getIdealBufferBytes}. The caller offers the rest again. {@code
   * bytesConsumed} counts this call alone, so this loop loses no audio:
   *
   * <pre>{@code
   * for (int offset = 0; offset < length; ) {
   *   VelnorHotwordResult result = recognizer.process(audio, offset, length - offset);
   *   offset += result.bytesConsumed;
   *   if (result.hotwordDetected) {
   *     // Act on it here.
   *     recognizer.reset();  // Or the same phrase is detected again at the next step.
   *   }
   * }
   * }</pre>
   *
   * @param audioBuffer holds the audio
   * @param startByte where the audio starts; even
   * @param lengthBytes how long it is; the same whole number of samples for each channel
   * @return the same object on every call, refilled, as are the objects within it
   * @throws IllegalArgumentException if the buffer is null, or the range splits a sample or leaves
   *     out a channel
   * @throws ArrayIndexOutOfBoundsException if the range is not inside the buffer
   * @throws IllegalStateException if this recognizer has been closed
   */
  public VelnorHotwordResult process(byte[] audioBuffer, int startByte, int lengthBytes) {
    try (NativeLock.Turn turn = lock.enter()) {
      return nativeProcess(handle, audioBuffer, startByte, lengthBytes);
    }
  }

  /**
   * Averages the phrase just detected into a slot's model. Call it before more audio or a reset.
   *
   * @param speakerIndex the slot
   * @return the slot's model as it now is
   * @throws ArrayIndexOutOfBoundsException if there is no such slot
   * @throws IllegalStateException if this recognizer has been closed
   */
  public AdaptSpeakerModelResult adaptSpeakerModel(int speakerIndex) {
    try (NativeLock.Turn turn = lock.enter()) {
      return nativeAdaptSpeakerModel(handle, speakerIndex);
    }
  }

  /**
   * Makes a speaker model from the phrase just detected alone, and leaves the slots as they are.
   * Call it before more audio or a reset.
   *
   * @return the new model
   * @throws UnsupportedOperationException if the model has no speaker verifier
   * @throws IllegalStateException if this recognizer has been closed
   */
  public byte[] newSpeakerFromProcessedAudio() {
    try (NativeLock.Turn turn = lock.enter(STATE_CLOSED)) {
      return nativeNewSpeakerFromProcessedAudio(handle);
    }
  }

  /**
   * Makes the recognizer more ready to detect, for when a user has been asked to say the phrase.
   *
   * @param enrollmentMode whether to use the model's thresholds for enrolment
   * @throws IllegalStateException if this recognizer has been closed
   */
  public void setEnrollmentMode(boolean enrollmentMode) {
    try (NativeLock.Turn turn = lock.enter()) {
      nativeSetEnrollmentMode(handle, enrollmentMode);
    }
  }

  /**
   * Forgets all audio, starts the phrase times again from 0, and leaves enrollment mode. The
   * speaker models stay.
   *
   * @throws IllegalStateException if this recognizer has been closed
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

  private static SharedRecord recordOf(VelnorHotwordData hotwordData) {
    return Objects.requireNonNull(hotwordData, "hotwordData is null.").record;
  }

  private static native long nativeNew(VelnorHotwordData hotwordData);

  private static native long nativeNew(VelnorHotwordData hotwordData, byte[][] speakerModelBytes);

  private static native VelnorHotwordResult nativeProcess(
      long handle, byte[] audioBuffer, int startByte, int lengthBytes);

  private static native AdaptSpeakerModelResult nativeAdaptSpeakerModel(
      long handle, int speakerIndex);

  private static native byte[] nativeNewSpeakerFromProcessedAudio(long handle);

  private static native void nativeSetEnrollmentMode(long handle, boolean enrollmentMode);

  private static native void nativeReset(long handle);

  private static native void nativeClose(long handle);
}
