package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.ByteArrayInputStream;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.SequenceInputStream;
import java.util.Arrays;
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
    // In reads of 2 bytes, each failure comes while the stream gathers a buffer.
    for (int most : new int[] {101, 2}) {
      var failures = new Failures();
      InputStream stream = open(failures.flaky(ragged(input, most), 4));
      assertArrayEquals(expected, failures.readAll(stream));
      assertEquals(0, failures.unreported());
    }
  }

  @Test
  void aSourceThatFailsForGoodFirstHandsOnAllThatItGave() throws IOException {
    byte[] given = Arrays.copyOf(input, 1001);
    InputStream failing =
        new InputStream() {
          @Override
          public int read() throws IOException {
            throw new IOException("gone");
          }
        };
    byte[] output = new byte[expected.length];
    int count = 0;
    try (InputStream stream = open(new SequenceInputStream(ragged(given, 2), failing))) {
      IOException failure = null;
      while (failure == null) {
        try {
          count += stream.read(output, count, output.length - count);
        } catch (IOException e) {
          failure = e;
        }
      }
      assertEquals("gone", failure.getMessage());
      assertThrows(IOException.class, stream::read);
    }
    try (InputStream ended = open(stream(given))) {
      assertArrayEquals(ended.readAllBytes(), Arrays.copyOf(output, count));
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
