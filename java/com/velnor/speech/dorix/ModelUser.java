package com.velnor.speech.dorix;

/** Owns a native record that is built on a loaded model, and keeps that model until it closes. */
abstract class ModelUser implements AutoCloseable {
  /** A class's nativeNew, with its arguments. */
  interface Opener {
    long open();
  }

  /** Held around each native call, so that closing waits for it. */
  final Object lock = new Object();

  /** The native record, or 0 once it is closed. Guarded by {@link #lock}. */
  long handle;

  private final SharedRecord model;

  ModelUser(SharedRecord model, Opener opener) {
    this.model = model;
    synchronized (model) {
      handle = opener.open();
      model.retain();
    }
  }

  abstract void closeNative(long handle);

  /**
   * Frees the native memory; a second call does nothing. Any thread may call this, and it waits for
   * a call that is under way.
   */
  @Override
  public void close() {
    synchronized (lock) {
      if (handle != 0) {
        closeNative(handle);
        handle = 0;
        model.release();
      }
    }
  }
}
