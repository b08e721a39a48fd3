package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.FutureTask;
import java.util.concurrent.Semaphore;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** What both streams owe as InputStreams, shown on the simpler one. */
@Timeout(value = 120, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
class ProcessedInputStreamTest {
  private static final String CLOSED = "DecimatingInputStream has been closed";

  private final byte[] input = vector("decimator/input.pcm");
  private final byte[] expected = vector("decimator/from_48000_to_16000.pcm");

  private static InputStream open(InputStream source) {
    return new DecimatingInputStream(source, 48000, 16000, 480);
  }

  @Test
  void readsOfAnyShapeGiveTheSameBytes() throws IOException {
    byte[] output = new byte[expected.length];
    try (InputStream stream = open(stream(input))) {
      for (int offset = 0, turn = 0; offset < output.length; turn++) {
        if (turn % 3 == 0) {
          int value = stream.read();
          assertEquals(value & 0xff, value);
          output[offset++] = (byte) value;
        } else {
          int ready = stream.available();
          int length = Math.min(turn % 11, output.length - offset);
          int count = stream.read(output, offset, length);
          assertTrue(count >= Math.min(length, Math.max(ready, 1)) && count <= length);
          offset += count;
        }
      }
      assertEquals(-1, stream.read());
      assertEquals(-1, stream.read(output));
      assertEquals(0, stream.read(output, 0, 0));
      assertThrows(IndexOutOfBoundsException.class, () -> stream.read(output, -1, 1));
      assertThrows(IndexOutOfBoundsException.class, () -> stream.read(output, 4, HUGE));
    }
    assertArrayEquals(expected, output);
  }

  @Test
  void aSourceThatFailsNowAndThenLosesNothing() throws Throwable {
    for (Supplier<Throwable> kind : FAILURES) {
      // Failures as a read begins, and in reads of 2 bytes, while the stream gathers a buffer.
      for (InputStream source : new InputStream[] {ragged(input, 101), trickle(input, 2)}) {
        var failures = new Failures(kind);
        InputStream stream = open(failures.flaky(source, 4));
        assertArrayEquals(expected, failures.readAll(stream), kind.get().toString());
        assertEquals(0, failures.unreported());
      }
    }
  }

  @Test
  void aSourceThatFailsForGoodFirstHandsOnAllThatItGave() throws IOException {
    byte[] given = Arrays.copyOf(input, 1001);
    byte[] all;
    try (InputStream ended = open(stream(given))) {
      all = ended.readAllBytes();
    }
    for (Supplier<Throwable> kind : FAILURES) {
      Throwable failure = kind.get();
      // It says that more is ready, as a connection does until it breaks.
      InputStream breaking =
          new ByteArrayInputStream(given) {
            @Override
            public synchronized int read(byte[] buffer, int offset, int length) {
              if (pos == count) {
                throw Support.<RuntimeException>sneaky(failure);
              }
              return super.read(buffer, offset, Math.min(length, 2));
            }

            @Override
            public synchronized int available() {
              return 2;
            }
          };
      var output = new ByteArrayOutputStream();
      int handedOutFirst;
      try (InputStream stream = open(breaking)) {
        assertSame(failure, assertThrows(Throwable.class, () -> stream.transferTo(output)));
        handedOutFirst = output.size();
        assertSame(failure, assertThrows(Throwable.class, () -> stream.transferTo(output)));
      }
      assertArrayEquals(all, output.toByteArray(), failure.toString());
      // An error leaves at once, and what came before it follows on the next read.
      if (failure instanceof IOException || failure instanceof RuntimeException) {
        assertEquals(all.length, handedOutFirst, failure.toString());
      }
    }
  }

  @Test
  void aSourceThatCannotSayWhatIsReadyIsTakenToHaveNothingReady() throws IOException {
    try (InputStream stream = open(unsure(trickle(input, 2)))) {
      assertArrayEquals(expected, stream.readAllBytes());
    }
  }

  @Test
  void closingClosesTheSourceOnceAndEndsAllUse() throws IOException {
    int[] closings = {0};
    InputStream stream =
        open(
            new ByteArrayInputStream(input) {
              @Override
              public void close() {
                closings[0]++;
              }
            });
    stream.read();
    stream.close();
    stream.close();
    assertEquals(1, closings[0]);
    assertThrown(STATE, CLOSED, stream::read);
    assertThrown(STATE, CLOSED, () -> stream.read(new byte[2]));
    assertThrown(STATE, CLOSED, stream::available);
  }

  @Test
  void closingDoesNotWaitForABlockedRead() throws Exception {
    var blocked = new Semaphore(0);
    var resume = new Semaphore(0);
    InputStream stream =
        open(
            new FilterInputStream(stream(input)) {
              @Override
              public int read(byte[] buffer, int offset, int length) throws IOException {
                blocked.release();
                resume.acquireUninterruptibly();
                return super.read(buffer, offset, length);
              }
            });
    var read = new FutureTask<Integer>(stream::read);
    new Thread(read).start();
    blocked.acquire();
    assertEquals(0, stream.available());
    stream.close();
    resume.release();
    assertEquals(CLOSED, assertThrows(ExecutionException.class, read::get).getCause().getMessage());
  }
}
