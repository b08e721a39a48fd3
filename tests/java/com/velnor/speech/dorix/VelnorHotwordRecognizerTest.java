package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class VelnorHotwordRecognizerTest {
  private static final String UNREADABLE = "Error parsing hotword data buffer";

  private final byte[] model = file("examples/hotword.model");

  /** Feeds 320 samples a channel at a time, and returns a line for each detection. */
  private static List<String> listen(
      VelnorHotwordRecognizer recognizer, byte[] audio, int channels, Runnable onDetection) {
    List<String> detections = new ArrayList<>();
    for (int offset = 0; offset < audio.length; ) {
      // Of several channels no more than that is taken, however much is offered.
      int length = channels > 1 ? audio.length - offset : Math.min(640, audio.length - offset);
      VelnorHotwordResult result = recognizer.process(audio, offset, length);
      offset += result.bytesConsumed;
      if (result.hotwordDetected) {
        detections.add(offset / (2 * channels) + " " + describe(result));
        onDetection.run();
        recognizer.reset();
      }
    }
    recognizer.reset();
    return detections;
  }

  private static String describe(VelnorHotwordResult result) {
    var phrase = result.hotwordResults[0];
    var who = result.speakerResult;
    String text = phrase.phrase + " " + (int) (phrase.hotwordScore * 32768);
    text += " " + phrase.hotwordStartTime + "-" + phrase.hotwordEndTime;
    if (who == null) {
      return text;
    }
    int score = (int) (who.speakerScores[who.speakerScores.length - 1] * 256);
    return text + " " + score + " slot " + who.bestSpeaker + " " + who.authenticated;
  }

  /** Puts the audio on the last channel, with a loud constant on the others. */
  private static byte[] interleave(byte[] audio, int channels) {
    byte[] frames = new byte[audio.length * channels];
    Arrays.fill(frames, (byte) 0x55);
    for (int from = 0; from < audio.length; from += 2) {
      int to = (from + 2) * channels - 2;
      frames[to] = audio[from];
      frames[to + 1] = audio[from + 1];
    }
    return frames;
  }

  private static List<String> conversation(int slot) {
    return List.of(
        "97600 go forward 17070 5560-6080 245 slot " + slot + " true",
        "155520 go forward 20775 3100-3600 7 slot " + slot + " false");
  }

  @Test
  void enrolsAVoiceThatAnotherRecognizerKnowsAgain() {
    for (int channels = 1; channels <= 2; channels++) {
      byte[] enrolment = interleave(recording("enrol"), channels);
      byte[] audio = interleave(recording("conversation"), channels);
      byte[][] slots = new byte[2][];
      VelnorHotwordRecognizer second;
      try (var data = new VelnorHotwordData(model, RATE, channels, channels - 1, false);
          var first = new VelnorHotwordRecognizer(data, new byte[1][])) {
        assertEquals(640 * channels, data.getIdealBufferBytes());
        Runnable adapt = () -> slots[1] = first.adaptSpeakerModel(0).speakerModel;
        assertEquals(
            List.of(
                "20800 go forward 15604 740-1280 0 slot -1 false",
                "52160 go forward 23667 1340-1940 244 slot 0 true",
                "80960 go forward 17277 1280-1780 241 slot 0 true"),
            listen(first, enrolment, channels, adapt));
        // Making a new speaker borrows slot 0, and must put the enrolled voice back.
        Runnable borrow = first::newSpeakerFromProcessedAudio;
        assertEquals(conversation(0), listen(first, audio, channels, borrow));
        second = new VelnorHotwordRecognizer(data, slots);
      }
      try (second) {
        assertEquals(conversation(1), listen(second, audio, channels, () -> {}));
      }
    }
  }

  @Test
  void aNewSpeakerIsOnePhraseAdaptedIntoAnEmptySlot() {
    byte[] audio = Arrays.copyOf(recording("enrol"), 3 * RATE);
    byte[][] made = new byte[2][];
    try (var data = new VelnorHotwordData(model, RATE);
        var plain = new VelnorHotwordRecognizer(data);
        var enrolling = new VelnorHotwordRecognizer(data, new byte[1][])) {
      assertEquals(
          List.of("20800 go forward 15604 740-1280"),
          listen(plain, audio, 1, () -> made[0] = plain.newSpeakerFromProcessedAudio()));
      listen(enrolling, audio, 1, () -> made[1] = enrolling.adaptSpeakerModel(0).speakerModel);
      assertArrayEquals(made[1], made[0]);
      assertTrue(data.isSpeakerModelCompatible(made[0]));

      byte[] damaged = Arrays.copyOf(made[0], made[0].length / 2);
      for (byte[] bad : List.of(new byte[0], damaged, vector("hotword/everything_1.speaker"))) {
        assertFalse(data.isSpeakerModelCompatible(bad));
        assertThrown(ARGUMENT, "Invalid speaker model provided", create(data, made[0], null, bad));
      }
    }
  }

  @Test
  void aPhraseOfAnyBytesBecomesAString() {
    byte[] text = {(byte) 0xf0, (byte) 0x9f, (byte) 0x8e, (byte) 0xa4, 'a', (byte) 0xe2};
    byte[] audio = vector("hotword/audio.pcm");
    try (var data =
            new VelnorHotwordData(patched(vector("hotword/streaming.model"), "go_", text), RATE);
        var recognizer = new VelnorHotwordRecognizer(data)) {
      String phrase = recognizer.process(audio, 0, audio.length).hotwordResults[0].phrase;
      assertEquals("\ud83c\udfa4a\ufffd", phrase);
    }
  }

  @Test
  void refusesAModelWhoseStepAnIntCannotCountInBytes() {
    // Steps of 33554 and 33555 frames of 2 s: 2,147,456,000 and 2,147,520,000 bytes a channel.
    byte[] largest = builtModel("hotword_step_33554");
    try (var data = new VelnorHotwordData(largest, RATE, 1, 0, false)) {
      assertEquals(2_147_456_000, data.getIdealBufferBytes());
    }
    assertThrown(ARGUMENT, UNREADABLE, load(largest, RATE, 2, 1));
    for (String step : List.of("33555", "100001")) {
      assertThrown(ARGUMENT, UNREADABLE, load(builtModel("hotword_step_" + step), RATE, 1, 0));
    }
  }

  @Test
  void aModelWhoseIdLengthComesAgainAsZeroHasNoId() {
    try (var data = new VelnorHotwordData(withoutIdLength(model), RATE)) {
      assertNull(data.getHotwordModelId());
    }
  }

  private static Executable load(byte[] bytes, int rate, int channels, int channel) {
    return () -> new VelnorHotwordData(bytes, rate, channels, channel, false);
  }

  private static Executable create(VelnorHotwordData data, byte[]... speakers) {
    return () -> new VelnorHotwordRecognizer(data, speakers);
  }

  @Test
  void badArgumentsThrow() {
    assertThrown(ARGUMENT, "hotwordDataBytes must not be null", load(null, 0, 0, 0));
    assertThrown(ARGUMENT, "numChannels must be positive", load(model, 0, 0, 0));
    assertThrown(ARGUMENT, "channelToUse must be less than numChannels", load(model, 0, 2, 2));
    assertThrown(ARGUMENT, "channelToUse must not be negative", load(model, 0, 2, -1));
    assertThrown(ARGUMENT, UNREADABLE, load(model, 0, 1, 0));
    assertThrown(ARGUMENT, UNREADABLE, load(model, -RATE, 1, 0));
    assertThrown(ARGUMENT, UNREADABLE, load(new byte[0], RATE, 1, 0));
    assertThrown(NULL, "hotwordData is null.", create(null));

    try (var data = new VelnorHotwordData(model, RATE, 2, 0, false);
        var recognizer = new VelnorHotwordRecognizer(data)) {
      assertThrown(NULL, "speakerModelBytes must not be null", create(data, (byte[][]) null));
      assertThrown(
          ARGUMENT, "speakerModel must not be null", () -> data.isSpeakerModelCompatible(null));
      assertChecksItsAudio(recognizer::process);
      assertThrown(
          ARGUMENT,
          "Audio does not contain the correct number of samples given the number of channels",
          () -> recognizer.process(model, 0, 6));
      assertThrown(BOUNDS, "Invalid speaker model index", () -> recognizer.adaptSpeakerModel(1));
    }
  }

  @Test
  void aModelWithoutAVerifierRefusesSpeakers() {
    try (var data = new VelnorHotwordData(vector("hotword/defaults.model"), RATE);
        var recognizer = new VelnorHotwordRecognizer(data)) {
      String lacking = "VelnorHotwordData does not contain speaker verification";
      assertThrown(UNSUPPORTED, lacking, () -> data.isSpeakerModelCompatible(null));
      assertThrown(UNSUPPORTED, lacking, data::getMaxNumImpostorAttemptsForVoiceUnlock);
      assertThrown(
          UNSUPPORTED,
          "Provided hotwordData does not support speaker verification",
          create(data, new byte[1][]));
      assertThrown(
          UNSUPPORTED,
          "Speaker verification is not supported with the given data",
          recognizer::newSpeakerFromProcessedAudio);
      assertThrown(BOUNDS, "Invalid speaker model index", () -> recognizer.adaptSpeakerModel(0));
    }
  }

  @Test
  void refusesMoreSpeakersThanASecondCanScoreAndKeepsTheData() {
    // A square wave of 2 kHz, which the model takes for its phrase.
    byte[] loud = new byte[2 * RATE];
    for (int i = 0; i < loud.length; i += 2) {
      loud[i + 1] = (byte) (i / 8 % 2 == 0 ? 0x40 : 0xc0);
    }
    try (var data = new VelnorHotwordData(builtModel("hotword_wide_verifier"), RATE)) {
      assertThrown(
          ARGUMENT,
          "Too many speaker models: scoring them all would take longer than the hotword data"
              + " allows for a second of audio",
          create(data, new byte[1000][]));
      try (var recognizer = new VelnorHotwordRecognizer(data, new byte[10][])) {
        VelnorHotwordResult result = recognizer.process(loud, 0, loud.length);
        assertTrue(result.hotwordDetected);
        assertEquals(10, result.speakerResult.speakerScores.length);
      }
    }
  }

  @Test
  void closedObjectsThrow() {
    var data = new VelnorHotwordData(model, RATE);
    var recognizer = new VelnorHotwordRecognizer(data);
    for (int i = 0; i < 2; i++) {
      data.close();
      recognizer.close();
    }
    for (Executable use :
        List.<Executable>of(
            data::getHotwordModelId,
            data::isSpeakerVerificationEnabled,
            () -> data.isSpeakerModelCompatible(null),
            data::getMaxNumImpostorAttemptsForVoiceUnlock,
            data::getIdealBufferBytes)) {
      assertThrown(NULL, "VelnorHotwordData is not valid", use);
    }
    assertThrown(NULL, "Provided hotwordData appears to have been deleted", create(data));
    for (Executable use :
        List.<Executable>of(
            () -> recognizer.process(null, 0, 0),
            () -> recognizer.adaptSpeakerModel(0),
            () -> recognizer.setEnrollmentMode(true),
            recognizer::reset)) {
      assertThrown(STATE, "VelnorHotwordRecognizer has been closed", use);
    }
    assertThrown(
        STATE, "VelnorHotwordDataState has been closed", recognizer::newSpeakerFromProcessedAudio);
  }
}
