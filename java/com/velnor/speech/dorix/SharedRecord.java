package com.velnor.speech.dorix;

import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;

/**
 * The native record of a loaded model, which is freed when the last of its users lets go: the data
 * object itself, and each endpointer or recognizer that was made from it.
 *
 * <p>The data object's calls take turns on {@link #lock}, and so does the nativeNew of each new
 * user, which reads the data object's handle: so the data object cannot close between that reading
 * and the counting of the new user. The count itself takes no lock, so that a user's close() never
 * waits for the making of another.
 */
final class SharedRecord {
  /** A user's nativeNew, with its arguments. */
  interface Opener {
    long open();
  }

  /** A data class's nativeClose. */
  interface Closer {
    void close(long handle);
  }

  /** The data object's lock. */
  final NativeLock lock;

  private final Closer closer;

  /** What a user's nativeNew throws for a data object that has been closed. */
  private final Supplier<RuntimeException> deleted;

  private final AtomicInteger users = new AtomicInteger();

  /** Written before the count is first set, and read by the last user to let go. */
  private long handle;

  SharedRecord(
      Closer closer, Supplier<RuntimeException> closed, Supplier<RuntimeException> deleted) {
    lock = new NativeLock(closed);
    this.closer = closer;
    this.deleted = deleted;
  }

  /** Takes over a new record, with its data object as the only user, and returns the handle. */
  long adopt(long newHandle) {
    handle = newHandle;
    users.set(1);
    return newHandle;
  }

  /** Makes a user, if the data object is still open, and counts it in. Returns its handle. */
  long open(Opener opener) {
    try (NativeLock.Turn turn = lock.enter(deleted)) {
      long userHandle = opener.open();
      users.incrementAndGet();
      return userHandle;
    }
  }

  void release() {
    if (users.decrementAndGet() == 0) {
      closer.close(handle);
    }
  }
}
