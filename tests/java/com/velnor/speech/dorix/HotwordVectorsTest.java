package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import com.velnor.speech.dorix.VelnorHotwordRecognizer.AdaptSpeakerModelResult;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult.HotwordResult;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult.SpeakerResult;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;
import org.junit.jupiter.api.Test;

/** Every field of the results, against the detector's own vectors. */
class HotwordVectorsTest {
  @Test
  void smallNetworks() {
    replay("hotword/defaults", 0, false);
    replay("hotword/low_confidence", 0, false);
    replay("hotword/first_stage_disabled", 0, true);
    replay("hotword/verifier_mean", 2, false);
    replay("hotword/everything", 2, false);
  }

  @Test
  void embeddedNetworks() {
    replay("embedded/hotword_uint8", 0, false);
    replay("embedded/hotword_verifier", 2, false);
  }

  private static void replay(String name, int slots, boolean disableFirstStage) {
    byte[] audio = audioOf(name);
    try (var data = new VelnorHotwordData(vector(name + ".model"), RATE, 1, 0, disableFirstStage);
        var recognizer = new VelnorHotwordRecognizer(data, new byte[slots][])) {
      for (Step step : transcript(name)) {
        String where = name + ": " + String.join(" ", step.words());
        switch (step.words()[0]) {
          case "info" -> checkInfo(step.printed().get(0), data, where);
          case "enroll" -> recognizer.setEnrollmentMode(step.number(1) != 0);
          case "reset" -> recognizer.reset();
          case "adapt" -> checkAdaptation(step, recognizer, where);
          case "process" ->
              checkResult(
                  step, recognizer.process(audio, 2 * step.number(1), 2 * step.number(2)), where);
          case "get" -> {}
          default -> {
            return; // Java cannot set or clear the slots of a recognizer that is running.
          }
        }
      }
    }
  }

  private static void checkInfo(String[] info, VelnorHotwordData data, String where) {
    boolean verifies = data.isSpeakerVerificationEnabled();
    assertEquals(
        words(info[0], info[2], info[4], info[5]),
        words(
            data.getIdealBufferBytes() / 2,
            verifies,
            verifies ? data.getMaxNumImpostorAttemptsForVoiceUnlock() : 0,
            Objects.toString(data.getHotwordModelId(), "-")),
        where);
  }

  private static void checkAdaptation(Step step, VelnorHotwordRecognizer recognizer, String where) {
    String[] outcome = step.printed().get(0);
    int slot = step.number(1);
    if (outcome[0].equals("0")) {
      AdaptSpeakerModelResult result = recognizer.adaptSpeakerModel(slot);
      assertEquals(Float.parseFloat(outcome[1]), result.modelScore, where);
    } else {
      assertThrown(BOUNDS, "Invalid speaker model index", () -> recognizer.adaptSpeakerModel(slot));
    }
  }

  private static void checkResult(Step step, VelnorHotwordResult result, String where) {
    List<String> expected = new ArrayList<>();
    for (String[] line : step.printed()) {
      switch (line[0]) {
        case "result", "phrase", "verifier" -> expected.add(words((Object[]) line));
        case "detail" ->
            expected.add(words(line[1], Float.parseFloat(line[2]), Float.parseFloat(line[3])));
        default -> {} // Events and confidence bands do not reach Java.
      }
    }
    if (expected.size() == 1) {
      for (int i = 0; i < result.hotwordResults.length; i++) {
        expected.add("phrase 0 0 0 0 0 0");
      }
    }
    assertEquals(expected, describe(result), where);
    assertTrue(result.speechDetected);
  }

  private static List<String> describe(VelnorHotwordResult result) {
    List<String> lines = new ArrayList<>();
    lines.add(words("result", result.bytesConsumed / 2, result.hotwordDetected));
    for (HotwordResult each : result.hotwordResults) {
      String flags = words(each.hotwordFired, each.hotwordLowConfidence, each.hotwordEndHint);
      int score = (int) (each.hotwordScore * 32768);
      lines.add(words("phrase", flags, score, each.hotwordStartTime, each.hotwordEndTime));
    }
    if (result.hotwordDetected) {
      for (HotwordResult each : result.hotwordResults) {
        lines.add(words(each.phrase, each.hotwordPower, each.backgroundPower));
      }
    }
    SpeakerResult who = result.speakerResult;
    if (who != null) {
      String flags = words(who.speakerDetected, who.shouldAdapt, who.authenticated);
      String line = words("verifier", who.bestSpeaker, flags);
      for (float score : who.speakerScores) {
        line = words(line, (int) (score * 256));
      }
      lines.add(line);
    }
    return lines;
  }

  private static String words(Object... values) {
    StringBuilder text = new StringBuilder();
    for (Object value : values) {
      text.append(' ').append(value instanceof Boolean flag ? (flag ? "1" : "0") : value);
    }
    return text.substring(1);
  }
}
