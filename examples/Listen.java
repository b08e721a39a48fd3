import com.velnor.speech.dorix.DecimatingInputStream;
import com.velnor.speech.dorix.VelnorEndpointer;
import com.velnor.speech.dorix.VelnorEndpointer.VelnorEndpointerResult;
import com.velnor.speech.dorix.VelnorEndpointerData;
import com.velnor.speech.dorix.VelnorHotwordData;
import com.velnor.speech.dorix.VelnorHotwordRecognizer;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult.HotwordResult;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult.SpeakerResult;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * Enrols a voice, then listens to a recording and prints what happens in it. The arguments are the
 * folder of the models and, if it is not to be conversation.wav, a recording.
 */
public final class Listen {
  private static final int RATE = 16000;
  private static final int BYTES_PER_MS = 2 * RATE / 1000;

  private record Event(long ms, String text) {}

  private static final List<Event> timeline = new ArrayList<>();

  public static void main(String[] args) throws IOException {
    Path folder = Path.of(args[0]);
    Path recording = args.length > 1 ? Path.of(args[1]) : folder.resolve("conversation.wav");
    byte[] audio = readOrExit(recording);
    byte[] hotwordModel = Files.readAllBytes(folder.resolve("hotword.model"));

    byte[] voice = enrol(hotwordModel, readOrExit(folder.resolve("enrol.wav")));
    System.out.println("Enrolled the voice in enrol.wav. Listening to " + recording.getFileName());

    findSpeech(Files.readAllBytes(folder.resolve("endpointer.model")), audio);
    findPhrases(hotwordModel, voice, audio);
    note(audio.length / BYTES_PER_MS, "the recording ends");
    timeline.sort(Comparator.comparingLong(Event::ms));
    timeline.forEach(event -> System.out.println(event.text()));
  }

  /** Averages every phrase in the audio into one speaker model, which an app would store. */
  private static byte[] enrol(byte[] model, byte[] audio) {
    byte[] voice = null;
    try (var data = new VelnorHotwordData(model, RATE);
        var recognizer = new VelnorHotwordRecognizer(data, new byte[1][])) {
      for (int offset = 0; offset < audio.length; ) {
        int length = Math.min(data.getIdealBufferBytes(), audio.length - offset);
        VelnorHotwordResult result = recognizer.process(audio, offset, length);
        offset += result.bytesConsumed;
        if (result.hotwordDetected) {
          voice = recognizer.adaptSpeakerModel(0).speakerModel;
          recognizer.reset();
        }
      }
    }
    return voice;
  }

  private static void findPhrases(byte[] model, byte[] voice, byte[] audio) {
    try (var data = new VelnorHotwordData(model, RATE);
        var recognizer = new VelnorHotwordRecognizer(data, new byte[][] {voice})) {
      for (int offset = 0, resetOffset = 0; offset < audio.length; ) {
        int length = Math.min(data.getIdealBufferBytes(), audio.length - offset);
        VelnorHotwordResult result = recognizer.process(audio, offset, length);
        offset += result.bytesConsumed;
        if (result.hotwordDetected) {
          notePhrase(result.hotwordResults[0], result.speakerResult, resetOffset / BYTES_PER_MS);
          recognizer.reset(); // Or the phrase would fire again. Its times now count from here.
          resetOffset = offset;
        }
      }
    }
  }

  private static void notePhrase(HotwordResult phrase, SpeakerResult who, int resetMs) {
    note(
        resetMs + phrase.hotwordStartTime,
        "  \"%s\" until %.2f s, score %.2f: %s (likeness %.2f)",
        phrase.phrase,
        (resetMs + phrase.hotwordEndTime) / 1000.0,
        phrase.hotwordScore,
        who.speakerDetected ? "the enrolled voice" : "someone else",
        who.speakerScores[0]);
  }

  private static void findSpeech(byte[] model, byte[] audio) {
    try (var data = new VelnorEndpointerData(model, RATE);
        var endpointer = new VelnorEndpointer(data)) {
      int event = VelnorEndpointerResult.NO_SPEECH;
      for (int offset = 0; offset < audio.length; ) {
        VelnorEndpointerResult result = endpointer.process(audio, offset, audio.length - offset);
        // bytesConsumed is a running total. When it stands still, all the rest was taken.
        offset = result.bytesConsumed != offset ? result.bytesConsumed : audio.length;
        if (result.endpointerEvent != event) {
          event = result.endpointerEvent;
          boolean starts = event == VelnorEndpointerResult.SPEECH;
          note(result.eventTimestampMs, starts ? "speech starts" : "speech stops");
        }
      }
    }
  }

  private static void note(long ms, String format, Object... values) {
    String time = String.format(Locale.ROOT, "%7.2f s  ", ms / 1000.0);
    timeline.add(new Event(ms, time + String.format(Locale.ROOT, format, values)));
  }

  private static byte[] readOrExit(Path wav) {
    try {
      return read(wav);
    } catch (UnsupportedAudioFileException e) {
      System.err.println(wav + " is not a 16-bit WAV recording of 16 kHz or more.");
    } catch (IOException e) {
      System.err.println(wav + " cannot be read.");
    }
    System.exit(1);
    return null;
  }

  /** Returns the first channel of a recording, at the models' rate. */
  private static byte[] read(Path wav) throws IOException, UnsupportedAudioFileException {
    AudioFileFormat file = AudioSystem.getAudioFileFormat(wav.toFile());
    AudioFormat format = file.getFormat();
    int rate = (int) format.getSampleRate();
    if (!file.getType().equals(AudioFileFormat.Type.WAVE)
        || !format.getEncoding().equals(AudioFormat.Encoding.PCM_SIGNED)
        || format.getSampleSizeInBits() != 16
        || rate < RATE) {
      throw new UnsupportedAudioFileException();
    }
    byte[] frames;
    try (AudioInputStream stream = AudioSystem.getAudioInputStream(wav.toFile())) {
      frames = stream.readAllBytes();
    }
    int frameBytes = format.getFrameSize();
    byte[] mono = new byte[frames.length / frameBytes * 2];
    for (int from = 0, to = 0; to < mono.length; from += frameBytes, to += 2) {
      mono[to] = frames[from];
      mono[to + 1] = frames[from + 1];
    }
    if (rate == RATE) {
      return mono;
    }
    try (InputStream stream =
        new DecimatingInputStream(new ByteArrayInputStream(mono), rate, RATE, 4096)) {
      return stream.readAllBytes();
    }
  }
}
