package com.velnor.speech.dorix;

import java.util.function.Supplier;

/** Owns a native record that is built on a loaded model, and keeps that model until it closes. */
abstract class ModelUser implements AutoCloseable {
  /** Taken around each native call, so that closing waits for the one under way. */
  final NativeLock lock;

  /** The native record, or 0 once it is closed. Guarded by {@link #lock}. */
  long handle;

  private final SharedRecord model;

  ModelUser(SharedRecord model, SharedRecord.Opener opener, Supplier<RuntimeException> closed) {
    lock = new NativeLock(closed);
    this.model = model;
    handle = model.open(opener);
  }

  abstract void closeNative(long handle);

  /**
   * Frees the native memory; a second call does nothing. Any thread may call this. It waits for the
   * call under way, if there is one, and any call that begins later throws {@link
   * IllegalStateException}.
   */
  @Override
  public void close() {
    try (NativeLock.Turn turn = lock.enterToClose()) {
      if (handle != 0) {
        closeNative(handle);
        handle = 0;
        model.release();
      }
    }
  }
}
