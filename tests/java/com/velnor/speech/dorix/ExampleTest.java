package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import com.velnor.testing.ChildVm;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Runs the example as a user does, in a VM of its own. */
class ExampleTest {
  @TempDir Path folder;

  /** Returns the lines that it prints, less those of the library's log when it succeeds. */
  private static List<String> run(int status, Path... recording) throws Exception {
    ProcessBuilder vm = ChildVm.with("-Xcheck:jni", "Listen", path("examples").toString());
    for (Path file : recording) {
      vm.command().add(file.toString());
    }
    Process process = vm.redirectErrorStream(true).start();
    String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(status, process.waitFor(), output);
    return output.lines().filter(line -> status != 0 || !line.startsWith("native : ")).toList();
  }

  private Path wav(byte[] audio, int rate, int bits, int channels) throws IOException {
    Path file = folder.resolve(rate + "_" + bits + ".wav");
    var format = new AudioFormat(rate, bits, channels, true, false);
    var stream = new AudioInputStream(stream(audio), format, audio.length / format.getFrameSize());
    AudioSystem.write(stream, AudioFileFormat.Type.WAVE, file.toFile());
    return file;
  }

  @Test
  void printsTheTimelineOfTheConversation() throws Exception {
    assertEquals(
        """
        Enrolled the voice in enrol.wav. Listening to conversation.wav
           0.55 s  speech starts
           4.73 s  speech stops
           5.17 s  speech starts
           5.56 s    "go forward" until 6.08 s, score 0.52: the enrolled voice (likeness 0.96)
           7.14 s  speech stops
           8.79 s  speech starts
           9.20 s    "go forward" until 9.70 s, score 0.63: someone else (likeness 0.03)
          10.55 s  speech stops
          11.08 s  the recording ends"""
            .lines()
            .toList(),
        run(0));
  }

  @Test
  void theReadmeQuotesTheExample() {
    String readme = new String(file("README.md"), StandardCharsets.UTF_8);
    String example = new String(file("examples/Listen.java"), StandardCharsets.UTF_8);
    String quote = readme.split("```java\n")[1].split("```")[0];
    assertTrue(example.contains(quote.indent(4)), quote);
  }

  @Test
  void listensToTheFirstChannelOfAFasterRecording() throws Exception {
    // From 5 s to 7.5 s, with each sample twice and a silent second channel.
    byte[] speech = recording("conversation");
    byte[] audio = new byte[4 * 5 * RATE];
    for (int from = 10 * RATE, to = 0; to < audio.length; from += 2, to += 8) {
      audio[to] = audio[to + 4] = speech[from];
      audio[to + 1] = audio[to + 5] = speech[from + 1];
    }
    assertLinesMatch(
        List.of(
            ".* Listening to 32000_16.wav",
            ".* speech starts",
            " +0\\.5. s +\"go forward\" until 1\\.0. s, .*: the enrolled voice .*",
            ">> the end of speech >>",
            "   2.50 s  the recording ends"),
        run(0, wav(audio, 2 * RATE, 16, 2)));
  }

  @Test
  void otherFilesGetOneLine() throws Exception {
    byte[] audio = new byte[600];
    for (Path file : List.of(wav(audio, 8000, 16, 1), wav(audio, RATE, 24, 1), path("dev"))) {
      assertEquals(
          List.of(file + " is not a 16-bit WAV recording of 16 kHz or more."), run(1, file));
    }
    Path missing = folder.resolve("missing.wav");
    assertEquals(List.of(missing + " cannot be read."), run(1, missing));
  }
}
