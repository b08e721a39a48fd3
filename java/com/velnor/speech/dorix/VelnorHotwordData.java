package com.velnor.speech.dorix;

/** A loaded hotword model. Any number of {@link VelnorHotwordRecognizer}s may share it. */
public final class VelnorHotwordData implements AutoCloseable {
  static {
    NativeLibrary.load();
  }

  final SharedRecord record =
      new SharedRecord(
          VelnorHotwordData::nativeClose,
          () -> new NullPointerException("VelnorHotwordData is not valid"),
          () -> new NullPointerException("Provided hotwordData appears to have been deleted"));

  /**
   * The handle, which the natives of recognizers read as well; 0 once this object is closed, though
   * recognizers may still keep the record. Guarded by the record's lock.
   */
  private long nativeHotwordData;

  /**
   * Loads a model for mono audio.
   *
   * @param hotwordDataBytes the contents of a model file, which are copied
   * @param sampleRate the rate of the audio, in Hz
   * @throws IllegalArgumentException if the model is damaged, or cannot run at this rate
   */
  public VelnorHotwordData(byte[] hotwordDataBytes, int sampleRate) {
    this(hotwordDataBytes, sampleRate, 1, 0, false);
  }

  /**
   * Loads a model.
   *
   * @param hotwordDataBytes the contents of a model file, which are copied
   * @param sampleRate the rate of the audio, in Hz
   * @param numChannels how many channels are interleaved in the audio
   * @param channelToUse which of them to listen to, counted from 0
   * @param disableFirstStage whether to run the main detector all the time, and not only when the
   *     model's cheap first stage wakes it
   * @throws IllegalArgumentException if the model is damaged or cannot run at this rate, or if
   *     there is no such channel
   */
  public VelnorHotwordData(
      byte[] hotwordDataBytes,
      int sampleRate,
      int numChannels,
      int channelToUse,
      boolean disableFirstStage) {
    try (NativeLock.Turn turn = record.lock.enter()) {
      long handle =
          nativeNew(hotwordDataBytes, sampleRate, numChannels, channelToUse, disableFirstStage);
      nativeHotwordData = record.adopt(handle);
    }
  }

  /**
   * Tells which model this is.
   *
   * @return the id in the model file, or null if it has none
   * @throws NullPointerException if this object has been closed
   */
  public String getHotwordModelId() {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeGetHotwordModelId(nativeHotwordData);
    }
  }

  /**
   * Tells whether the model can say who spoke.
   *
   * @return whether it has a speaker verifier
   * @throws NullPointerException if this object has been closed
   */
  public boolean isSpeakerVerificationEnabled() {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeIsSpeakerVerificationEnabled(nativeHotwordData);
    }
  }

  /**
   * Tells whether a stored speaker model may be given to a recognizer of this model.
   *
   * @param speakerModel the stored bytes
   * @return false if they are damaged, or come from another verifier
   * @throws UnsupportedOperationException if the model has no speaker verifier
   * @throws NullPointerException if this object has been closed
   */
  public boolean isSpeakerModelCompatible(byte[] speakerModel) {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeIsSpeakerModelCompatible(nativeHotwordData, speakerModel);
    }
  }

  /**
   * Tells how many attempts by a stranger the model's makers would allow before unlocking by voice
   * is switched off. It is for the app to count them.
   *
   * @return the number in the model file
   * @throws UnsupportedOperationException if the model has no speaker verifier
   * @throws NullPointerException if this object has been closed
   */
  public int getMaxNumImpostorAttemptsForVoiceUnlock() {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeMaxNumImpostorAttemptsForVoiceUnlock(nativeHotwordData);
    }
  }

  /**
   * Tells how much audio makes one step of a recognizer.
   *
   * @return a size in bytes, of all channels together
   * @throws NullPointerException if this object has been closed
   */
  public int getIdealBufferBytes() {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeIdealBufferBytes(nativeHotwordData);
    }
  }

  /**
   * Lets go of the model; a second call does nothing. Recognizers that were made from it go on
   * working, and the last of them to close frees it. Any thread may call this. It waits for the
   * call under way on this object, if there is one, which may be the making of a recognizer; any
   * call that begins later throws {@link NullPointerException}.
   */
  @Override
  public void close() {
    try (NativeLock.Turn turn = record.lock.enterToClose()) {
      if (nativeHotwordData != 0) {
        nativeHotwordData = 0;
        record.release();
      }
    }
  }

  private static native long nativeNew(
      byte[] hotwordDataBytes,
      int sampleRate,
      int numChannels,
      int channelToUse,
      boolean disableFirstStage);

  private static native String nativeGetHotwordModelId(long handle);

  private static native boolean nativeIsSpeakerVerificationEnabled(long handle);

  private static native boolean nativeIsSpeakerModelCompatible(long handle, byte[] speakerModel);

  private static native int nativeMaxNumImpostorAttemptsForVoiceUnlock(long handle);

  private static native int nativeIdealBufferBytes(long handle);

  private static native void nativeClose(long handle);
}
