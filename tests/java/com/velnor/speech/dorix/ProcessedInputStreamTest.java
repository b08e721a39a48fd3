package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.ByteArrayInputStream;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.FutureTask;
import java.util.concurrent.Semaphore;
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
  void aSourceThatFailsNowAndThenLosesNothing() throws IOException {
    InputStream flaky =
        new FilterInputStream(ragged(input, 101)) {
          private int turn;

          @Override
          public int read(byte[] buffer, int offset, int length) throws IOException {
            if (++turn % 4 == 0) {
              throw new IOException("try again");
            }
            return super.read(buffer, offset, length);
          }
        };
    byte[] output = new byte[expected.length];
    try (InputStream stream = open(flaky)) {
      for (int offset = 0; offset < output.length; ) {
        try {
          offset += stream.read(output, offset, output.length - offset);
        } catch (IOException e) {
          assertEquals("try again", e.getMessage());
        }
      }
    }
    assertArrayEquals(expected, output);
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
