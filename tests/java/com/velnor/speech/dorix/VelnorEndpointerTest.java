package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import com.velnor.speech.dorix.VelnorEndpointer.VelnorEndpointerResult;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

class VelnorEndpointerTest {
  private static final String UNREADABLE = "Error parsing endpointer data buffer";

  private final byte[] model = file("examples/endpointer.model");

  /** The loop that the Javadoc shows. It notes each change as "event@milliseconds". */
  private static final class Feeder {
    final VelnorEndpointer endpointer;
    final List<String> changes = new ArrayList<>();
    private int fed;
    private int reported;
    private int event;
    private long timestamp;

    Feeder(VelnorEndpointer endpointer) {
      this.endpointer = endpointer;
    }

    void feed(byte[] audio, int start, int end, int blockBytes) {
      for (int block = start; block < end; block += blockBytes) {
        int length = Math.min(end, block + blockBytes);
        for (int offset = block; offset < length; ) {
          VelnorEndpointerResult result = endpointer.process(audio, offset, length - offset);
          boolean scored = result.bytesConsumed != reported;
          int taken = scored ? result.bytesConsumed - fed : length - offset;
          reported = result.bytesConsumed;
          fed += taken;
          offset += taken;
          if (result.endpointerEvent != event || result.eventTimestampMs != timestamp) {
            event = result.endpointerEvent;
            timestamp = result.eventTimestampMs;
            changes.add(event + "@" + timestamp);
          }
        }
      }
    }
  }

  @Test
  void findsTheSpeechInTheConversationAfterItsDataIsClosed() {
    byte[] audio = recording("conversation");
    VelnorEndpointer endpointer;
    try (var data = new VelnorEndpointerData(model, RATE)) {
      assertEquals(320, data.getIdealBufferBytes());
      endpointer = new VelnorEndpointer(data);
    }
    Arrays.fill(model, (byte) 0);
    try (endpointer) {
      for (int blockBytes : new int[] {audio.length, 202}) {
        var feeder = new Feeder(endpointer);
        feeder.feed(audio, 0, audio.length, blockBytes);
        assertEquals(
            List.of("1@550", "0@4730", "1@5170", "0@7140", "1@8790", "0@10550"), feeder.changes);

        VelnorEndpointerResult result = endpointer.process(audio, 0, 0);
        endpointer.reset();
        assertEquals(0, result.bytesConsumed | result.eventTimestampMs | result.endpointerEvent);
      }
    }
  }

  @Test
  void givesTheEventsOfItsVectors() {
    for (String name :
        List.of(
            "endpointer/defaults",
            "endpointer/stacker_step_3",
            "endpointer/hop",
            "embedded/endpointer_float",
            "embedded/endpointer_int8")) {
      try (var data = new VelnorEndpointerData(vector(name + ".model"), RATE);
          var endpointer = new VelnorEndpointer(data)) {
        replay(name, data, endpointer);
      }
    }
  }

  private static void replay(String name, VelnorEndpointerData data, VelnorEndpointer endpointer) {
    byte[] audio = audioOf(name);
    var feeder = new Feeder(endpointer);
    for (Step step : transcript(name)) {
      switch (step.words()[0]) {
        case "info" -> {
          String[] info = step.printed().get(0);
          assertEquals(info[0], "" + data.getIdealBufferBytes() / 2, name);
          assertEquals(info[1].equals("-") ? null : info[1], data.getEndpointerModelId(), name);
        }
        case "feed" -> {
          List<String> expected = new ArrayList<>();
          for (String[] line : step.printed()) {
            if (line[0].equals("event")) {
              expected.add(line[2] + "@" + line[3]);
            }
          }
          int start = 2 * step.number(1);
          feeder.changes.clear();
          feeder.feed(audio, start, start + 2 * step.number(2), 2 * step.number(3));
          assertEquals(expected, feeder.changes, name);
        }
        default -> {
          endpointer.reset();
          feeder = new Feeder(endpointer);
        }
      }
    }
  }

  @Test
  void anIdOfAnyBytesBecomesAString() {
    // Eight bytes each, written as Latin-1, for an id that has no NUL.
    String[][] cases = {
      {"short-id", "short-id"},
      {"cut\0here", "cut"},
      {"\303\251\342\202\254abc", "\u00e9\u20acabc"},
      {"\360\237\216\244abcd", "\ud83c\udfa4abcd"},
      {"\355\240\274\355\276\244\300\200", "\ud83c\udfa4\0"},
      {"\377\200a\303b\301\201c", "\ufffd\ufffda\ufffdb\ufffd\ufffdc"},
      {"\364\220\200\200ab\342\202", "\ufffd\ufffd\ufffd\ufffdab\ufffd\ufffd"},
    };
    byte[] original = vector("endpointer/no_margin.model");
    for (String[] each : cases) {
      byte[] id = each[0].getBytes(StandardCharsets.ISO_8859_1);
      try (var data = new VelnorEndpointerData(patched(original, "short-id", id), RATE)) {
        assertEquals(each[1], data.getEndpointerModelId());
      }
    }
  }

  @Test
  void refusesAModelWhoseStepAnIntCannotCountInBytes() {
    // Steps of 33554 and 33555 frames of 2 s: 2,147,456,000 and 2,147,520,000 bytes.
    try (var data = new VelnorEndpointerData(builtModel("endpointer_step_33554"), RATE)) {
      assertEquals(2_147_456_000, data.getIdealBufferBytes());
    }
    for (String step : List.of("33555", "100001")) {
      byte[] bytes = builtModel("endpointer_step_" + step);
      assertThrown(ARGUMENT, UNREADABLE, () -> new VelnorEndpointerData(bytes, RATE));
    }
  }

  @Test
  void aModelWhoseIdLengthComesAgainAsZeroHasNoId() {
    try (var data = new VelnorEndpointerData(withoutIdLength(model), RATE)) {
      assertNull(data.getEndpointerModelId());
    }
  }

  @Test
  void badArgumentsAndClosedObjectsThrow() {
    assertThrown(
        ARGUMENT, "endpointerDataBytes must not be null", () -> new VelnorEndpointerData(null, 0));
    assertThrown(ARGUMENT, UNREADABLE, () -> new VelnorEndpointerData(new byte[0], RATE));
    assertThrown(ARGUMENT, UNREADABLE, () -> new VelnorEndpointerData(model, 0));
    assertThrown(ARGUMENT, UNREADABLE, () -> new VelnorEndpointerData(model, -RATE));
    byte[] forged = vector("endpointer/bad_fingerprint.model");
    assertThrown(ARGUMENT, UNREADABLE, () -> new VelnorEndpointerData(forged, RATE));
    assertThrown(NULL, "endpointerData is null.", () -> new VelnorEndpointer(null));

    var data = new VelnorEndpointerData(model, RATE);
    var endpointer = new VelnorEndpointer(data);
    data.close();
    data.close();
    assertThrown(NULL, "VelnorEndpointerData is not valid", data::getIdealBufferBytes);
    assertThrown(NULL, "VelnorEndpointerData is not valid", data::getEndpointerModelId);
    assertThrown(
        NULL,
        "Provided endpointerData appears to have been deleted",
        () -> new VelnorEndpointer(data));
    assertChecksItsAudio(endpointer::process);
    endpointer.close();
    endpointer.close();
    assertThrown(STATE, "VelnorEndpointer has been closed", () -> endpointer.process(null, 0, 0));
    assertThrown(STATE, "VelnorEndpointer has been closed", endpointer::reset);
  }
}
