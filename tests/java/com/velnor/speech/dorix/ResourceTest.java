package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.NativeProbe.failEachStep;
import static com.velnor.speech.dorix.NativeProbe.measure;
import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.util.Arrays;
import java.util.Set;
import org.junit.jupiter.api.Test;

/** Whatever fails, Java gets an exception, and no memory or global reference stays behind. */
class ResourceTest {
  private static final String NO_MEMORY = "OutOfMemoryError: Failed to allocate ";
  private static final String NO_FIELD = "NoSuchFieldError: ";

  private final byte[] audio = vector("hotword/audio.pcm");

  private static void readAndClose(InputStream stream) {
    try (stream) {
      stream.read();
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
  }

  @Test
  void decimator() {
    assertEquals(
        Set.of(
            NO_MEMORY + "native decimator",
            NO_MEMORY + "native decimator data.",
            NO_MEMORY + "native decimator state.",
            NO_MEMORY + "native memory",
            NO_FIELD + "DecimatingInputStream.inputBufferWritePos with type I"),
        failEachStep(
            () -> readAndClose(new DecimatingInputStream(stream(new byte[99]), 44100, 8000, 99))));
  }

  @Test
  void echoCanceller() {
    byte[] config = file("examples/echo.config");
    byte[] sample = new byte[2];
    Runnable use =
        () ->
            readAndClose(
                new EchoCancellingInputStream(stream(sample), stream(sample), config, 4000));
    assertIncludes(
        failEachStep(use),
        NO_MEMORY + "echo canceller",
        NO_MEMORY + "echo canceller data",
        NO_MEMORY + "EchoCancellerData",
        NO_MEMORY + "EchoCancellerState",
        NO_FIELD + "EchoCancellingInputStream.latched with type Z");
  }

  private void useEndpointer(byte[] model) {
    try (var data = new VelnorEndpointerData(model, RATE);
        var endpointer = new VelnorEndpointer(data)) {
      data.getEndpointerModelId();
      endpointer.process(audio, 0, audio.length);
    }
  }

  @Test
  void endpointer() {
    byte[] model = vector("endpointer/defaults.model");
    assertIncludes(
        failEachStep(() -> useEndpointer(model)),
        NO_MEMORY + "native endpointer data",
        NO_MEMORY + "internal data buffer",
        NO_MEMORY + "native endpointer recognizer",
        NO_MEMORY + "native VelnorEndpointerResult",
        "IllegalArgumentException: Error parsing endpointer data buffer",
        "IllegalArgumentException: Error creating endpointer state",
        NO_FIELD + "Unable to get class for VelnorEndpointerData",
        NO_FIELD + "Unable to get field id for nativeEndpointerData",
        NO_FIELD + "VelnorEndpointerResult.eventTimestampMs with type J");

    byte[] embedded = vector("embedded/endpointer_float.model");
    failEachStep(() -> useEndpointer(embedded));
  }

  /** Closes the data first, so that it is the recognizer that must free it. */
  private void useRecognizer(byte[] model, byte[] speaker) {
    try (var data = new VelnorHotwordData(model, RATE, 2, 1, true);
        var recognizer = new VelnorHotwordRecognizer(data, new byte[][] {null, speaker})) {
      data.close();
      for (int step = 0; step < 4; step++) {
        recognizer.process(audio, 0, audio.length);
      }
      recognizer.adaptSpeakerModel(1);
      recognizer.newSpeakerFromProcessedAudio();
    }
  }

  @Test
  void recognizer() {
    byte[] model = vector("hotword/everything.model");
    byte[] speaker = vector("hotword/everything_1.speaker");
    assertIncludes(
        failEachStep(() -> useRecognizer(model, speaker)),
        NO_MEMORY + "native hotword data",
        NO_MEMORY + "native hotword recognizer",
        NO_MEMORY + "multi-channel buffer",
        NO_MEMORY + "internal array for hotword phrases",
        NO_MEMORY + "HotwordResult",
        NO_MEMORY + "native buffers for speaker data",
        "OutOfMemoryError: Failed to create string for phrase",
        "IllegalArgumentException: Error creating hotword state",
        "NoClassDefFoundError: com/velnor/speech/dorix/VelnorHotwordData",
        "NoSuchMethodError: void constructor for VelnorHotwordResult.HotwordResult",
        NO_FIELD + "VelnorHotwordData.nativeHotwordData",
        NO_FIELD + "AdaptSpeakerModelResult.speakerModel with type [B");

    byte[] embedded = vector("embedded/hotword_verifier.model");
    failEachStep(() -> useRecognizer(embedded, null));
  }

  private int globalReferencesHeldFor(String model) {
    var recognizer = new VelnorHotwordRecognizer[1];
    try (var data = new VelnorHotwordData(vector(model), RATE)) {
      int references =
          NativeProbe.globalReferencesMadeBy(
              () -> {
                recognizer[0] = new VelnorHotwordRecognizer(data);
                assertNotNull(recognizer[0].process(audio, 0, 8000).hotwordResults[0].phrase);
              });
      recognizer[0].close();
      return references;
    }
  }

  @Test
  void threePhrasesTakeNoMoreGlobalReferencesThanOne() {
    assertEquals(
        globalReferencesHeldFor("hotword/hop.model"),
        globalReferencesHeldFor("hotword/defaults.model"));
  }

  @Test
  void thousandsOfRoundsLeaveNothing() {
    byte[] model = vector("hotword/everything.model");
    byte[][][] speakers = {{vector("hotword/everything_1.speaker")}, {null, new byte[9]}};
    Runnable round =
        () -> {
          try (var data = new VelnorHotwordData(model, RATE)) {
            new VelnorHotwordRecognizer(data, speakers[0]).close();
            assertRefused(() -> new VelnorHotwordRecognizer(data, speakers[1]));
          }
        };
    round.run();
    measure(
        () -> {
          for (int i = 0; i < 2000; i++) {
            round.run();
          }
        });
  }

  @Test
  void everyPrefixOfAModelIsRefusedAndLeavesNothing() {
    byte[] model = vector("endpointer/defaults.model");
    Runnable loadPrefixes =
        () -> {
          for (int size = 0; size < model.length; size++) {
            byte[] prefix = Arrays.copyOf(model, size);
            assertRefused(() -> new VelnorEndpointerData(prefix, RATE));
          }
        };
    measure(loadPrefixes);
  }

  @Test
  void listeningAllocatesNothing() {
    try (var endpointerData = new VelnorEndpointerData(file("examples/endpointer.model"), RATE);
        var endpointer = new VelnorEndpointer(endpointerData);
        var hotwordData = new VelnorHotwordData(file("examples/hotword.model"), RATE);
        var recognizer = new VelnorHotwordRecognizer(hotwordData, new byte[1][])) {
      byte[] speech = recording("enrol");
      Runnable listen =
          () -> {
            recognizer.reset();
            assertNotNull(recognizer.process(speech, 0, speech.length).speakerResult);
            endpointer.process(speech, 0, speech.length);
          };
      listen.run(); // The first report of a phrase makes its string.
      assertEquals(0, measure(listen).allocations());
    }
  }

  private static void assertRefused(Runnable creation) {
    assertThrows(IllegalArgumentException.class, creation::run);
  }

  private static void assertIncludes(Set<String> errors, String... expected) {
    for (String error : expected) {
      assertTrue(errors.contains(error), error + " is not among " + errors);
    }
  }
}
