package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.InputStream;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.FutureTask;
import java.util.concurrent.Semaphore;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** Closing an object that another thread is using gives that thread an exception, not a crash. */
@Timeout(value = 300, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
class ClosingTest {
  private static final int ROUNDS = 20;

  private final byte[] audio = recording("conversation");

  private interface Use {
    void run() throws Exception;
  }

  private static void closeDuring(Use use, String message, AutoCloseable... objects)
      throws Exception {
    var started = new Semaphore(0);
    var user =
        new FutureTask<Void>(
            () -> {
              while (true) {
                started.release();
                use.run();
              }
            });
    new Thread(user).start();
    started.acquire();
    Thread.sleep(1);
    for (AutoCloseable object : objects) {
      object.close();
    }
    Throwable thrown = assertThrows(ExecutionException.class, user::get).getCause();
    assertEquals(message, thrown.getMessage());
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
  void streams() throws Exception {
    byte[] config = vector("echo/sliding_reference.config");
    for (int round = 0; round < ROUNDS; round++) {
      var decimator = new DecimatingInputStream(endless(), 44100, RATE, HUGE);
      closeDuring(() -> decimator.skip(4096), "DecimatingInputStream has been closed", decimator);
      var echo = new EchoCancellingInputStream(endless(), endless(), config, 8000);
      closeDuring(() -> echo.skip(4096), "EchoCancellingInputStream has been closed", echo);
    }
  }

  @Test
  void endpointers() throws Exception {
    byte[] model = file("examples/endpointer.model");
    for (int round = 0; round < ROUNDS; round++) {
      var data = new VelnorEndpointerData(model, RATE);
      var endpointer = new VelnorEndpointer(data);
      closeDuring(
          () -> new VelnorEndpointer(data).close(),
          "Provided endpointerData appears to have been deleted",
          data);
      closeDuring(
          () -> endpointer.process(audio, 0, 320), "VelnorEndpointer has been closed", endpointer);
    }
  }

  @Test
  void recognizers() throws Exception {
    byte[] model = file("examples/hotword.model");
    for (int round = 0; round < ROUNDS; round++) {
      var data = new VelnorHotwordData(model, RATE);
      closeDuring(
          () -> new VelnorHotwordRecognizer(data).close(),
          "Provided hotwordData appears to have been deleted",
          data);
      var shared = new VelnorHotwordData(model, RATE);
      var recognizer = new VelnorHotwordRecognizer(shared);
      closeDuring(
          () -> recognizer.process(audio, 0, 8 * RATE),
          "VelnorHotwordRecognizer has been closed",
          shared,
          recognizer);
    }
  }
}
