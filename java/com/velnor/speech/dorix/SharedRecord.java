package com.velnor.speech.dorix;

/**
 * The native record of a loaded model, which is freed when the last of its users lets go: the data
 * object itself, and each endpointer or recognizer that was made from it.
 *
 * <p>Its monitor also guards the data object's handle, so that the model cannot be closed between
 * a native's reading of that handle and {@link #retain}.
 */
final class SharedRecord {
  /** A class's nativeClose. */
  interface Closer {
    void close(long handle);
  }

  private final Closer closer;
  private long handle;
  private int users;

  SharedRecord(Closer closer) {
    this.closer = closer;
  }

  /** Takes over a new record, with its data object as the only user, and returns the handle. */
  synchronized long adopt(long newHandle) {
    handle = newHandle;
    users = 1;
    return handle;
  }

  synchronized void retain() {
    users++;
  }

  synchronized void release() {
    if (--users == 0) {
      closer.close(handle);
    }
  }
}
