package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.io.InputStream;
import java.io.SequenceInputStream;
import java.nio.ShortBuffer;
import java.util.Arrays;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.function.Executable;

@Timeout(value = 120, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
class EchoCancellingInputStreamTest {
  private static final byte[] DEFAULTS = {};
  private static final String CLOSED = "EchoCancellingInputStream has been closed";

  private static byte[] head(String name, int samples) {
    return Arrays.copyOf(vector("echo/" + name), 2 * samples);
  }

  private static EchoCancellingInputStream open(
      String name, InputStream mixed, InputStream reference) {
    byte[] config = vector("echo/" + name + ".config");
    return new EchoCancellingInputStream(mixed, reference, config, 8000);
  }

  private static double energy(ShortBuffer samples, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; i++) {
      sum += samples.get(i) * samples.get(i);
    }
    return sum;
  }

  @Test
  void erasesALateCopyOfARecording() throws IOException {
    byte[] played = Arrays.copyOfRange(recording("conversation"), RATE, 9 * RATE);
    byte[] heard = new byte[played.length];
    System.arraycopy(played, 0, heard, 400, played.length - 400);
    byte[] config = file("examples/echo.config");
    try (var stream = new EchoCancellingInputStream(stream(heard), stream(played), config, RATE)) {
      assertFalse(stream.isLatched());
      assertEquals(2048, stream.getIdealOutputSize());
      byte[] clean = stream.readAllBytes();
      assertEquals(heard.length, clean.length);
      assertTrue(stream.isLatched());
      assertEquals(-200, stream.getAlignmentIndex());
      assertTrue(
          100 * energy(samples(clean), 2 * RATE, 3 * RATE)
              < energy(samples(heard), 2 * RATE, 3 * RATE));
    }
  }

  @Test
  void givesItsVectorHoweverTheSourcesAreCut() throws IOException {
    byte[] mixed = head("mic_late_echo.pcm", 6000);
    byte[] reference = head("far.pcm", 6000);
    byte[] expected = vector("echo/sliding_reference.out.pcm");
    for (int[] counts : new int[][] {{HUGE}, {1, 77, 0, 300}}) {
      try (var stream =
          open("sliding_reference", ragged(mixed, counts), ragged(reference, counts[0], 5))) {
        assertArrayEquals(expected, stream.readAllBytes());
        assertEquals(-1, stream.read());
      }
    }
  }

  /** Cancels what two watched sources give, checks it, and returns the stream's native calls. */
  private static long cancelInCalls(ReadWatch watch, int mixedBytes, int referenceBytes)
      throws IOException {
    InputStream mixed = watch.source(head("mic_late_echo.pcm", 6000), mixedBytes);
    InputStream reference = watch.source(head("far.pcm", 6000), referenceBytes);
    try (var stream = open("sliding_reference", mixed, reference)) {
      watch.stream = stream;
      assertArrayEquals(vector("echo/sliding_reference.out.pcm"), stream.readAllBytes());
      assertTrue(stream.isLatched());
      return stream.processCalls;
    }
  }

  @Test
  void smallReadsAreGatheredAndWholeBuffersReadAsTheyCome() throws IOException {
    var whole = new ReadWatch();
    long wholeCalls = cancelInCalls(whole, HUGE, HUGE);
    assertTrue(whole.eachReadHadItsOwnCall());
    for (int[] sizes : new int[][] {{2, 2}, {3, 2}, {2, 5}, {HUGE, 2}}) {
      long calls = cancelInCalls(new ReadWatch(), sizes[0], sizes[1]);
      assertEquals(wholeCalls, calls, 2, Arrays.toString(sizes));
    }
  }

  @Test
  void aLiveMixedSourceHasTheOutputOfEachChunkBeforeItIsReadAgain() throws IOException {
    byte[] mixed = head("mic_late_echo.pcm", 6000);
    byte[] reference = head("far.pcm", 6000);
    // Chunks of 10 ms, of a half sample more than some, and of more than a read asks for.
    for (int chunk : new int[] {160, 333, 3000}) {
      byte[] output =
          readLive(source -> open("sliding_reference", source, stream(reference)), mixed, chunk);
      assertArrayEquals(vector("echo/sliding_reference.out.pcm"), output, chunk + " bytes");
    }
  }

  @Test
  void sourcesThatFailNowAndThenLoseNothing() throws Throwable {
    // The reads at which the mixed source and the reference fail: each alone, and both.
    int[][] periods = {{5, HUGE}, {HUGE, 7}, {5, 7}};
    for (Supplier<Throwable> kind : FAILURES) {
      for (int[] period : periods) {
        var failures = new Failures(kind);
        InputStream mixed = failures.flaky(trickle(head("mic_late_echo.pcm", 6000), 2), period[0]);
        InputStream reference = failures.flaky(trickle(head("far.pcm", 6000), 2), period[1]);
        String name = kind.get() + " every " + Arrays.toString(period) + " reads";
        try (var stream = open("sliding_reference", mixed, reference)) {
          assertArrayEquals(
              vector("echo/sliding_reference.out.pcm"), failures.readAll(stream), name);
        }
        assertEquals(0, failures.unreported(), name);
      }
    }
  }

  @Test
  void aReferenceThatHasEndedCountsAsSilence() throws IOException {
    byte[] mixed = head("mic.pcm", 3000);
    for (int samples : new int[] {0, 100, 700, 2500}) {
      byte[] reference = head("far.pcm", samples);
      byte[] padded = Arrays.copyOf(reference, 2 * mixed.length);
      try (var ended = open("reference_ends_first", stream(mixed), stream(reference));
          var silent = open("reference_ends_first", stream(mixed), stream(padded))) {
        byte[] output = ended.readAllBytes();
        assertEquals(mixed.length, output.length);
        assertArrayEquals(silent.readAllBytes(), output);
      }
    }
  }

  @Test
  void aLiveReferenceIsNotWaitedForWhenTheMixedStreamEnds() throws IOException {
    InputStream stalled =
        new InputStream() {
          @Override
          public int read() {
            throw new AssertionError("This read would never return.");
          }
        };
    // At these lengths the aligner wants more of the reference than there was of the mixed audio.
    for (int samples : new int[] {0, RATE, 19000}) {
      byte[] mixed = head("mic_16k.pcm", samples);
      InputStream live = new SequenceInputStream(stream(head("far_16k.pcm", samples)), stalled);
      try (var stream = new EchoCancellingInputStream(stream(mixed), live, DEFAULTS, RATE)) {
        assertEquals(mixed.length, stream.readAllBytes().length);
      }
    }
  }

  @Test
  void aReferenceThatCannotSayWhatIsReadyCountsAsSilenceOnceTheMixedStreamEnds()
      throws IOException {
    byte[] mixed = head("mic_late_echo.pcm", 6000);
    InputStream reference = unsure(stream(head("far.pcm", 6000)));
    try (var stream = open("sliding_reference", stream(mixed), reference)) {
      assertArrayEquals(vector("echo/sliding_reference.out.pcm"), stream.readAllBytes());
    }
  }

  @Test
  void aCallThatOnlyLatchesHasMovedSomething() throws Throwable {
    byte[] alignedAtZero = {1, 4, 0, 0, 0, 0};
    byte[] b = new byte[8];
    try (var s = new EchoCancellingInputStream(stream(b), stream(b), alignedAtZero, RATE)) {
      assertEquals(0, callNative(s, "nativeProcess", b, 0, b, 0, b, 0, 8));
      assertTrue(s.isLatched());
      assertEquals(-1, callNative(s, "nativeProcess", b, 0, b, 0, b, 0, 8));
    }
  }

  private static Executable create(byte[] config, int rate) {
    return () -> new EchoCancellingInputStream(stream(DEFAULTS), stream(DEFAULTS), config, rate);
  }

  private static Executable process(EchoCancellingInputStream stream, Object... arguments) {
    return () -> callNative(stream, "nativeProcess", arguments);
  }

  private static Executable flush(EchoCancellingInputStream stream, Object... arguments) {
    return () -> callNative(stream, "nativeFlush", arguments);
  }

  @Test
  void badArgumentsThrow() throws Throwable {
    assertThrown(ARGUMENT, "echoCancellerConfig cannot be null", create(null, RATE));
    assertThrown(ARGUMENT, "Failed to parse echo canceller config", create(new byte[] {1}, RATE));
    assertThrown(MEMORY, "Failed to allocate EchoCancellerData", create(DEFAULTS, 0));

    byte[] b = new byte[8];
    String longMixed = "mixedBytesRead is greater than the length of mixedInput";
    String longReference = "referenceBytesRead is greater than the length of referenceInput";
    String longOutput =
        "outputByteOffset + outputSizeBytes is greater than the length of the output";
    var s = new EchoCancellingInputStream(stream(b), stream(b), DEFAULTS, RATE);
    assertThrown(ARGUMENT, "mixedInput can not be null", process(s, null, 1, null, 1, null, 1, 1));
    assertThrown(ARGUMENT, "referenceInput cannot be null", process(s, b, 1, null, 1, null, 1, 1));
    assertThrown(ARGUMENT, "mixedBytesRead" + ODD, process(s, b, 1, b, 1, null, 1, 1));
    assertThrown(ARGUMENT, "referenceBytesRead" + ODD, process(s, b, 10, b, 1, null, 1, 1));
    assertThrown(ARGUMENT, "output cannot be null", process(s, b, 10, b, 10, null, 1, 1));
    assertThrown(BOUNDS, longMixed, process(s, b, 10, b, 8, b, 0, 8));
    assertThrown(BOUNDS, longReference, process(s, b, 8, b, 10, b, 0, 8));
    assertThrown(BOUNDS, NEGATIVE, process(s, b, 8, b, -2, b, 0, 8));
    assertThrown(BOUNDS, longOutput, process(s, b, 8, b, 8, b, 4, HUGE));
    assertThrown(ARGUMENT, "outputByteOffset" + ODD, flush(s, b, 1, 1));
    assertThrown(ARGUMENT, "outputSizeBytes" + ODD, flush(s, b, 0, 1));
    assertThrown(BOUNDS, longOutput, flush(s, b, 2, 8));

    assertEquals(-1, callNative(s, "nativeProcess", b, 0, b, 0, b, 0, 8));
    assertEquals(0, callNative(s, "nativeProcess", b, 8, b, 8, b, 0, 8));
    s.close();
    assertThrown(STATE, CLOSED, process(s, b, 0, b, 0, b, 0, 8));
    assertThrown(STATE, CLOSED, flush(s, b, 0, 8));
    assertThrown(STATE, CLOSED, s::getIdealOutputSize);
    assertThrown(STATE, CLOSED, s::isLatched);
  }
}
