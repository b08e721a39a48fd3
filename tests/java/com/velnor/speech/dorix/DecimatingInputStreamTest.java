package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ShortBuffer;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class DecimatingInputStreamTest {
  private static byte[] decimate(InputStream source, int from, int to, int bufferSize)
      throws IOException {
    try (var stream = new DecimatingInputStream(source, from, to, bufferSize)) {
      return stream.readAllBytes();
    }
  }

  @Test
  void everyFilterGivesItsVectorHoweverTheSourceIsCut() throws IOException {
    byte[] input = vector("decimator/input.pcm");
    int[][] pairs = {
      {32000, 16000}, {24000, 16000}, {44100, 16000}, {48000, 16000}, {22050, 16000}, {192000, 8000}
    };
    for (int[] pair : pairs) {
      String name = "decimator/from_" + pair[0] + "_to_" + pair[1] + ".pcm";
      byte[] expected = vector(name);
      assertArrayEquals(expected, decimate(stream(input), pair[0], pair[1], 1), name);
      assertArrayEquals(expected, decimate(stream(input), pair[0], pair[1], HUGE), name);
      assertArrayEquals(
          expected, decimate(ragged(input, 1, 7, 0, 1, 333, 2), pair[0], pair[1], 160), name);
    }
  }

  /** Decimates what a watched source gives, checks it, and returns the stream's native calls. */
  private static long decimateInCalls(ReadWatch watch, InputStream source, int[] pair, int ideal)
      throws IOException {
    String name = "decimator/from_" + pair[0] + "_to_" + pair[1] + ".pcm";
    try (var stream = new DecimatingInputStream(source, pair[0], pair[1], ideal)) {
      watch.stream = stream;
      assertArrayEquals(vector(name), stream.readAllBytes(), name);
      return stream.processCalls;
    }
  }

  @Test
  void smallReadsAreGatheredAndWholeBuffersReadAsTheyCome() throws IOException {
    byte[] input = vector("decimator/input.pcm");
    int ideal = 200; // At least a millisecond at each rate, so the stream gathers no more.
    // Filters that need no extra samples and some, the cascade, and one that leaves 13 samples
    // with the caller.
    int[][] pairs = {{48000, 16000}, {44100, 16000}, {192000, 8000}, {16000, 8000}};
    for (int[] pair : pairs) {
      var whole = new ReadWatch();
      long wholeCalls = decimateInCalls(whole, whole.source(input, 2 * ideal), pair, ideal);
      assertTrue(whole.eachReadHadItsOwnCall(), pair[0] + " Hz");
      for (int most : new int[] {2, 3}) {
        var small = new ReadWatch();
        long calls = decimateInCalls(small, small.source(input, most), pair, ideal);
        assertEquals(wholeCalls, calls, 2, pair[0] + " Hz in reads of " + most + " bytes");
      }
    }
  }

  @Test
  void aTinyIdealBufferStillGathersAMillisecondForEachCall() throws IOException {
    byte[] input = vector("decimator/input.pcm");
    int[] pair = {192000, 8000};
    var watch = new ReadWatch();
    long calls = decimateInCalls(watch, watch.source(input, 2), pair, 1);
    long milliseconds = input.length / 2 / 192;
    // For each buffer, a call that decimates it and one that finds it used up; one a sample would
    // make some 200 for each millisecond.
    assertTrue(calls <= 2 * milliseconds + 4, calls + " calls for " + milliseconds + " ms");
  }

  @Test
  void aLiveSourceHasTheOutputOfEachChunkBeforeItIsReadAgain() throws IOException {
    byte[] input = vector("decimator/input.pcm");
    // A filter that needs no extra samples, and the cascade.
    for (int[] pair : new int[][] {{48000, 16000}, {192000, 8000}}) {
      byte[] expected = vector("decimator/from_" + pair[0] + "_to_" + pair[1] + ".pcm");
      // Buffers of a millisecond, of about a chunk, and of more than the whole input; chunks of
      // 10 ms and of a half sample more than some.
      for (int ideal : new int[] {1, 480, HUGE}) {
        for (int chunk : new int[] {960, 333}) {
          byte[] output =
              readLive(
                  source -> new DecimatingInputStream(source, pair[0], pair[1], ideal),
                  input,
                  chunk);
          assertArrayEquals(expected, output, pair[0] + " Hz, " + ideal + ", " + chunk);
        }
      }
    }
  }

  @Test
  void aToneKeepsItsPitchAndLevel() throws IOException {
    byte[] tone = new byte[2 * 4410];
    ShortBuffer input = samples(tone);
    for (int i = 0; input.hasRemaining(); i++) {
      input.put((short) (10000 * Math.sin(2 * Math.PI * 400 * i / 44100)));
    }
    ShortBuffer output = samples(decimate(stream(tone), 44100, 16000, 441));
    assertEquals(1600, output.limit(), 3);
    int periods = 0;
    int peak = 0;
    for (int i = 1; i < output.limit(); i++) {
      periods += output.get(i - 1) >= 0 && output.get(i) < 0 ? 1 : 0;
      peak = Math.max(peak, output.get(i));
    }
    assertEquals(40, periods);
    assertEquals(10000, peak, 200);
  }

  @Test
  void aRecordingIsHalvedAndItsLastHalfSampleDropped() throws IOException {
    byte[] speech = recording("enrol");
    byte[] halved = decimate(stream(speech), 16000, 8000, 4096);
    assertEquals((speech.length / 2 - 15) / 2 + 1, halved.length / 2);
    byte[] longer = Arrays.copyOf(speech, speech.length + 1);
    assertArrayEquals(halved, decimate(ragged(longer, 1001), 16000, 8000, 800));
  }

  @Test
  void unconsumedInputMovesToTheFront() throws Throwable {
    byte[] input = Arrays.copyOf(vector("decimator/input.pcm"), 200);
    byte[] tail = Arrays.copyOfRange(input, 20, 200);
    byte[] expected = new byte[14];
    System.arraycopy(vector("decimator/from_16000_to_8000.pcm"), 0, expected, 4, 10);
    try (var stream = new DecimatingInputStream(stream(input), 16000, 8000, 1)) {
      byte[] output = new byte[14];
      assertEquals(10, callNative(stream, "nativeProcess", input, 200, output, 4, 10));
      assertArrayEquals(expected, output);
      assertEquals(tail.length, intField(stream, "inputBufferWritePos"));
      assertArrayEquals(tail, Arrays.copyOf(input, tail.length));

      // One array on both sides gives nonsense, but stays within it.
      assertEquals(86, callNative(stream, "nativeProcess", input, 200, input, 2, 198));
    }
  }

  private static Executable create(int from, int to, int bufferSize) {
    return () -> new DecimatingInputStream(stream(new byte[0]), from, to, bufferSize);
  }

  private static Executable process(DecimatingInputStream stream, Object... arguments) {
    return () -> callNative(stream, "nativeProcess", arguments);
  }

  @Test
  void badArgumentsThrow() throws IOException {
    assertThrown(ARGUMENT, "inputSampleRate must be positive", create(0, 0, 0));
    assertThrown(ARGUMENT, "outputSampleRate must be less than inputSampleRate", create(8, 8, 0));
    assertThrown(ARGUMENT, "outputSampleRate must be positive", create(8, 0, 0));
    assertThrown(ARGUMENT, "idealBufferSize must be greater than 0", create(8, 4, 0));
    assertThrown(NULL, "source must not be null", () -> new DecimatingInputStream(null, 8, 4, 1));

    byte[] b = new byte[8];
    String longInput = "inputLength is greater than the length of the input";
    String longOutput = "outputLength + outputOffset is greater than the length of the output";
    var s = new DecimatingInputStream(stream(b), 16000, 8000, 1);
    assertThrown(ARGUMENT, "input buffer can not be null", process(s, null, 1, null, 1, 1));
    assertThrown(ARGUMENT, "inputLength is not a multiple of 2", process(s, b, 9, null, 1, 1));
    assertThrown(BOUNDS, longInput, process(s, b, 10, null, 1, 1));
    assertThrown(BOUNDS, NEGATIVE, process(s, b, -2, b, 0, 8));
    assertThrown(ARGUMENT, "output buffer can not be null", process(s, b, 8, null, 1, 1));
    assertThrown(ARGUMENT, "outputOffset is not a multiple of 2", process(s, b, 8, b, 1, 1));
    assertThrown(ARGUMENT, "outputLength is not a multiple of 2", process(s, b, 8, b, 0, 9));
    assertThrown(BOUNDS, longOutput, process(s, b, 8, b, 2, 8));
    assertThrown(BOUNDS, longOutput, process(s, b, 8, b, 4, HUGE));
    assertThrown(BOUNDS, NEGATIVE, process(s, b, 8, b, -2, 4));
    assertThrown(BOUNDS, NEGATIVE, process(s, b, 8, b, 4, -2));
    s.close();
    assertThrown(STATE, "DecimatingInputStream has been closed", process(s, null, 1, null, 1, 1));
  }
}
