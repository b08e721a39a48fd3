package com.velnor.speech.dorix;

import java.util.concurrent.locks.ReentrantLock;
import java.util.function.Supplier;

/**
 * Lets the native calls on one record take turns, and lets closing in ahead of every call that has
 * not begun. A call holds a turn for as long as its record must not be freed:
 *
 * <pre>{@code
 * try (NativeLock.Turn turn = lock.enter()) {
 *   return nativeProcess(handle, audio, start, length);
 * }
 * }</pre>
 *
 * <p>Once closing has begun, a call throws the class's closed error, the one that its natives throw
 * for a handle of 0, without waiting and without entering native code. A thread that passed the
 * first check just before may still be let in ahead of the closing one, but only once, and then it
 * throws too. So closing waits for the one call under way at most, however many threads call in
 * loops, and the lock need not be fair.
 */
final class NativeLock {
  /** Held for one call; closing it lets the next one in. */
  final class Turn implements AutoCloseable {
    private Turn() {}

    @Override
    public void close() {
      lock.unlock();
    }
  }

  private final ReentrantLock lock = new ReentrantLock();

  /** The one turn, handed to each call in its time, so that taking it allocates nothing. */
  private final Turn turn = new Turn();

  private final Supplier<RuntimeException> closedError;

  /** Set once closing has begun. Each call reads it before it waits for its turn and once in it. */
  private volatile boolean closing;

  NativeLock(Supplier<RuntimeException> closedError) {
    this.closedError = closedError;
  }

  /** Waits for the call under way, if any, and takes the turn; throws once closing has begun. */
  Turn enter() {
    return enter(closedError);
  }

  /** Likewise, for a call that says something else once closing has begun. */
  Turn enter(Supplier<RuntimeException> error) {
    if (!closing) {
      lock.lock();
      if (!closing) {
        return turn;
      }
      lock.unlock();
    }
    throw error.get();
  }

  /** Bars every call that has not begun, then waits for the one under way, if any. */
  Turn enterToClose() {
    closing = true;
    lock.lock();
    return turn;
  }

  /** Throws once closing has begun; for what needs no turn. */
  void checkOpen() {
    if (closing) {
      throw closedError.get();
    }
  }
}
