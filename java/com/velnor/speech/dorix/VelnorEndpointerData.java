package com.velnor.speech.dorix;

/** A loaded endpointer model. Any number of {@link VelnorEndpointer}s may share it. */
public final class VelnorEndpointerData implements AutoCloseable {
  static {
    NativeLibrary.load();
  }

  final SharedRecord record =
      new SharedRecord(
          VelnorEndpointerData::nativeClose,
          () -> new NullPointerException("VelnorEndpointerData is not valid"),
          () -> new NullPointerException("Provided endpointerData appears to have been deleted"));

  /**
   * The handle, which the natives of endpointers read as well; 0 once this object is closed, though
   * endpointers may still keep the record. Guarded by the record's lock.
   */
  private long nativeEndpointerData;

  /**
   * Loads a model.
   *
   * @param endpointerDataBytes the contents of a model file, which are copied
   * @param sampleRate the rate of the audio, in Hz
   * @throws IllegalArgumentException if the model is damaged, or cannot run at this rate
   */
  public VelnorEndpointerData(byte[] endpointerDataBytes, int sampleRate) {
    try (NativeLock.Turn turn = record.lock.enter()) {
      nativeEndpointerData = record.adopt(nativeNew(endpointerDataBytes, sampleRate));
    }
  }

  /**
   * Tells how much audio makes one step of an endpointer.
   *
   * @return a size in bytes
   * @throws NullPointerException if this object has been closed
   */
  public int getIdealBufferBytes() {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeIdealBufferBytes(nativeEndpointerData);
    }
  }

  /**
   * Tells which model this is.
   *
   * @return the id in the model file, or null if it has none
   * @throws NullPointerException if this object has been closed
   */
  public String getEndpointerModelId() {
    try (NativeLock.Turn turn = record.lock.enter()) {
      return nativeGetEndpointerModelId(nativeEndpointerData);
    }
  }

  /**
   * Lets go of the model; a second call does nothing. Endpointers that were made from it go on
   * working, and the last of them to close frees it. Any thread may call this. It waits for the
   * call under way on this object, if there is one, which may be the making of an endpointer; any
   * call that begins later throws {@link NullPointerException}.
   */
  @Override
  public void close() {
    try (NativeLock.Turn turn = record.lock.enterToClose()) {
      if (nativeEndpointerData != 0) {
        nativeEndpointerData = 0;
        record.release();
      }
    }
  }

  private static native long nativeNew(byte[] endpointerDataBytes, int sampleRate);

  private static native int nativeIdealBufferBytes(long handle);

  private static native String nativeGetEndpointerModelId(long handle);

  private static native void nativeClose(long handle);
}
