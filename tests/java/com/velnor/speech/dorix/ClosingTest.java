package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.InputStream;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.FutureTask;
import java.util.concurrent.Semaphore;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * Closing does not wait behind a thread that keeps calling: it waits for the one call under way at
 * most, and every later call gives that thread the class's closed error, not a crash. Nothing here
 * is timed; the timeout only stops a fault from hanging the run.
 */
@Timeout(value = 300, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
class ClosingTest {
  /**
   * The rounds after the first, which loads what closing uses. A close() that merely queued for the
   * lock would come in ahead of the next call in some rounds, by luck, and fall behind a run of
   * calls in the others; so it takes many rounds to be sure.
   */
  private static final int ROUNDS = 50;

  /** Two seconds of audio, so that a recognizer's call takes long enough to be waited for. */
  private static final int LONG_CALL_BYTES = 64000;

  private final byte[] audio = recording("conversation");

  private interface Call<T> {
    void run(T object) throws Exception;
  }

  /** A thread that closes an object, and tells when the closing has surely begun. */
  private static final class Closing {
    private final AtomicBoolean called = new AtomicBoolean();
    private final FutureTask<Void> task;
    private final Thread thread;

    Closing(AutoCloseable object) {
      task =
          new FutureTask<>(
              () -> {
                called.set(true);
                object.close();
                return null;
              });
      thread = new Thread(task);
      thread.start();
    }

    /**
     * Waits until close() has surely begun: until it has returned, or has been called and its
     * thread has stopped, as nothing but close() can stop it. Returns whether it has returned, as
     * against waiting. (A thread that has returned may stop too, as it leaves its thread group.)
     */
    boolean settle() {
      while (!task.isDone()) {
        if (called.get() && thread.getState() != Thread.State.RUNNABLE) {
          return task.isDone();
        }
        Thread.yield();
      }
      return true;
    }

    /** Waits for close() to return, and passes on what it threw. */
    void finish() throws Exception {
      try {
        task.get();
      } catch (ExecutionException e) {
        throw (Exception) e.getCause();
      }
    }
  }

  /**
   * Has one thread repeat {@code call} while another closes the object, checks what the caller is
   * given in the end, and returns how many calls ended normally after the closing had begun.
   */
  private static <T extends AutoCloseable> int callsEndedWhileClosing(
      T object, Call<T> call, Class<? extends Throwable> type, String message) throws Exception {
    var ended = new AtomicInteger();
    var caller =
        new FutureTask<Void>(
            () -> {
              while (true) {
                call.run(object);
                ended.incrementAndGet();
              }
            });
    new Thread(caller).start();
    while (ended.get() == 0 && !caller.isDone()) {
      Thread.yield();
    }
    var closing = new Closing(object);
    closing.settle();
    int before = ended.get();
    closing.finish();
    Throwable thrown = assertThrows(ExecutionException.class, caller::get).getCause();
    assertEquals(type.getName() + ": " + message, thrown.toString());
    return ended.get() - before;
  }

  private static <T extends AutoCloseable> void assertClosingWaitsForOneCallAtMost(
      Supplier<T> open, Call<T> call, Class<? extends Throwable> type, String message)
      throws Exception {
    callsEndedWhileClosing(open.get(), call, type, message);
    for (int round = 0; round < ROUNDS; round++) {
      int late = callsEndedWhileClosing(open.get(), call, type, message);
      assertTrue(late <= 1, late + " calls ended after closing had begun, in round " + round);
    }
  }

  private static InputStream endless() {
    return new InputStream() {
      @Override
      public int read() {
        return 0;
      }

      @Override
      public int read(byte[] buffer, int offset, int length) {
        return length;
      }
    };
  }

  @Test
  void decimatingInputStream() throws Exception {
    byte[] output = new byte[4096];
    assertClosingWaitsForOneCallAtMost(
        () -> new DecimatingInputStream(endless(), 44100, RATE, HUGE),
        stream -> stream.read(output),
        STATE,
        "DecimatingInputStream has been closed");
  }

  @Test
  void echoCancellingInputStream() throws Exception {
    byte[] config = file("examples/echo.config");
    byte[] output = new byte[4096];
    assertClosingWaitsForOneCallAtMost(
        () -> new EchoCancellingInputStream(endless(), endless(), config, RATE),
        stream -> stream.read(output),
        STATE,
        "EchoCancellingInputStream has been closed");
  }

  @Test
  void endpointer() throws Exception {
    byte[] model = file("examples/endpointer.model");
    assertClosingWaitsForOneCallAtMost(
        () -> new VelnorEndpointer(new VelnorEndpointerData(model, RATE)),
        endpointer -> endpointer.process(audio, 0, 320),
        STATE,
        "VelnorEndpointer has been closed");
  }

  @Test
  void endpointerData() throws Exception {
    byte[] model = file("examples/endpointer.model");
    assertClosingWaitsForOneCallAtMost(
        () -> new VelnorEndpointerData(model, RATE),
        data -> new VelnorEndpointer(data).close(),
        NULL,
        "Provided endpointerData appears to have been deleted");
  }

  /** The model is closed first, so that closing the recognizer frees both. */
  @Test
  void hotwordRecognizer() throws Exception {
    byte[] model = file("examples/hotword.model");
    assertClosingWaitsForOneCallAtMost(
        () -> {
          try (var data = new VelnorHotwordData(model, RATE)) {
            return new VelnorHotwordRecognizer(data);
          }
        },
        recognizer -> recognizer.process(audio, 0, LONG_CALL_BYTES),
        STATE,
        "VelnorHotwordRecognizer has been closed");
  }

  @Test
  void hotwordData() throws Exception {
    byte[] model = file("examples/hotword.model");
    assertClosingWaitsForOneCallAtMost(
        () -> new VelnorHotwordData(model, RATE),
        data -> new VelnorHotwordRecognizer(data).close(),
        NULL,
        "Provided hotwordData appears to have been deleted");
  }

  /**
   * While a user of a model is being made, the model's other users close without waiting for it,
   * but the model's data object waits, since the making reads its handle.
   */
  @Test
  void closingWhileAUserOfTheModelIsBeingMade() throws Exception {
    var data = new VelnorHotwordData(file("examples/hotword.model"), RATE);
    var recognizer = new VelnorHotwordRecognizer(data);
    var opening = new Semaphore(0);
    var resume = new Semaphore(0);
    var maker =
        new FutureTask<ModelUser>(
            () ->
                new ModelUser(
                    data.record,
                    () -> {
                      opening.release();
                      resume.acquireUninterruptibly();
                      return 1; // Stands for a record, which closeNative leaves alone.
                    },
                    IllegalStateException::new) {
                  @Override
                  void closeNative(long handle) {}
                });
    new Thread(maker).start();
    opening.acquire();
    Closing closingData;
    try {
      assertTrue(new Closing(recognizer).settle(), "The recognizer waited for the maker");
      closingData = new Closing(data);
      assertFalse(closingData.settle(), "The data object did not wait for the maker");
    } finally {
      resume.release();
    }
    closingData.finish();
    maker.get().close(); // The last user frees the model.
  }
}
