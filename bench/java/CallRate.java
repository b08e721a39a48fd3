import com.velnor.speech.dorix.VelnorEndpointer;
import com.velnor.speech.dorix.VelnorEndpointerData;
import com.velnor.speech.dorix.VelnorHotwordData;
import com.velnor.speech.dorix.VelnorHotwordRecognizer;
import com.velnor.speech.dorix.VelnorHotwordRecognizer.VelnorHotwordResult;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;

/**
 * Times the files that make the most calls a second through Java, fed a second of loud noise in
 * calls of the ideal buffer: the endpointer; the recognizer as the README's loop feeds it; and one
 * with a verifier in that loop, as the recognizer's Javadoc enrols a speaker, and with a new
 * speaker made after each detection as well. Prints
 * the fewest and the most CPU seconds that a second of audio took over the passes.
 *
 * <p>Its arguments are the folder that write_calling_models wrote, and the number of passes.
 */
public final class CallRate {
  private static final ThreadMXBean THREADS = ManagementFactory.getThreadMXBean();

  private enum Enrolment {
    NONE,
    ADAPT,
    ADAPT_AND_NEW_SPEAKER
  }

  private CallRate() {}

  public static void main(String[] args) throws Exception {
    Path folder = Path.of(args[0]);
    int passes = Integer.parseInt(args[1]);
    Model endpointer = Model.read(folder, "endpointer_calls");
    Model hotword = Model.read(folder, "hotword_calls");
    Model enrolled = Model.read(folder, "hotword_calls_enrolled");
    time("endpointer", passes, endpointer, audio -> endpoint(endpointer, audio));
    time("hotword", passes, hotword, audio -> recognize(hotword, audio, Enrolment.NONE));
    for (Enrolment enrolment : Enrolment.values()) {
      time(
          "hotword with a verifier, enrolment " + enrolment.name().toLowerCase(),
          passes,
          enrolled,
          audio -> recognize(enrolled, audio, enrolment));
    }
  }

  private record Model(byte[] bytes, int rate) {
    static Model read(Path folder, String name) throws Exception {
      byte[] bytes = Files.readAllBytes(folder.resolve(name + ".model"));
      int rate = Integer.parseInt(Files.readString(folder.resolve(name + ".rate")).trim());
      return new Model(bytes, rate);
    }
  }

  private interface Pass {
    void run(byte[] audio);
  }

  // The first pass warms the VM up, and is not counted.
  private static void time(String name, int passes, Model model, Pass pass) {
    byte[] audio = loudNoise(model.rate());
    pass.run(audio);
    double fewest = Double.MAX_VALUE;
    double most = 0;
    for (int i = 0; i < passes; ++i) {
      long start = THREADS.getCurrentThreadCpuTime();
      pass.run(audio);
      double seconds = (THREADS.getCurrentThreadCpuTime() - start) * 1e-9;
      fewest = Math.min(fewest, seconds);
      most = Math.max(most, seconds);
    }
    System.out.printf("%-55s %.3f to %.3f s for a second of audio at %d Hz%n", name, fewest, most,
        model.rate());
  }

  // A second of little-endian samples up to 10,000 either way.
  private static byte[] loudNoise(int rate) {
    Random random = new Random(1);
    byte[] audio = new byte[2 * rate];
    for (int i = 0; i < rate; ++i) {
      int sample = random.nextInt(20001) - 10000;
      audio[2 * i] = (byte) sample;
      audio[2 * i + 1] = (byte) (sample >> 8);
    }
    return audio;
  }

  private static void endpoint(Model model, byte[] audio) {
    try (var data = new VelnorEndpointerData(model.bytes(), model.rate());
        var endpointer = new VelnorEndpointer(data)) {
      int call = data.getIdealBufferBytes();
      for (int offset = 0; offset < audio.length; offset += call) {
        endpointer.process(audio, offset, Math.min(call, audio.length - offset));
      }
    }
  }

  // With a slot to enrol in, where the model has a verifier.
  private static VelnorHotwordRecognizer newRecognizer(VelnorHotwordData data) {
    return data.isSpeakerVerificationEnabled()
        ? new VelnorHotwordRecognizer(data, new byte[1][])
        : new VelnorHotwordRecognizer(data);
  }

  private static void recognize(Model model, byte[] audio, Enrolment enrolment) {
    try (var data = new VelnorHotwordData(model.bytes(), model.rate());
        var recognizer = newRecognizer(data)) {
      for (int offset = 0; offset < audio.length; ) {
        int length = Math.min(data.getIdealBufferBytes(), audio.length - offset);
        VelnorHotwordResult result = recognizer.process(audio, offset, length);
        offset += result.bytesConsumed;
        if (result.hotwordDetected) {
          if (enrolment != Enrolment.NONE) recognizer.adaptSpeakerModel(0);
          if (enrolment == Enrolment.ADAPT_AND_NEW_SPEAKER) {
            recognizer.newSpeakerFromProcessedAudio();
          }
          recognizer.reset();
        }
      }
    }
  }
}
