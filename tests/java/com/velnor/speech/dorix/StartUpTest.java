package com.velnor.speech.dorix;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velnor.testing.ChildVm;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Loads the shipped library in VMs of their own, to see how those begin and end. */
class StartUpTest {
  private static final String WARNING =
      "native : commandlineflags.cc:\\d+ Ignoring RegisterValidateFunction\\(\\) for flag pointer"
          + " 0x\\p{XDigit}+: no flag found at that address";

  private static final int REFUSALS = 50;

  @TempDir Path folder;

  @Test
  void loadingLogsOneWarningAndNothingElse() throws Exception {
    assertLinesMatch(List.of(WARNING), logOfCleanRun());
  }

  @Test
  void exitIsCleanWhileOtherThreadsLog() throws Exception {
    // The inference engine logs why it refuses this model.
    Path model = Support.path("tests/vectors/embedded/bad_hotword_unbuildable_verifier.model");
    List<String> log = logOfCleanRun(model.toString());
    assertEquals(1, log.stream().filter(line -> line.matches(WARNING)).count());
    assertTrue(log.stream().filter(line -> line.startsWith("native : ")).count() > REFUSALS);
  }

  private List<String> logOfCleanRun(String... arguments) throws Exception {
    ProcessBuilder vm = ChildVm.with(Child.class.getName());
    vm.command().addAll(List.of(arguments));
    Path log = folder.resolve("log");
    Process child = vm.redirectError(log.toFile()).start();
    assertEquals(0, child.waitFor());
    // The VM itself may say which options it picked up from the environment.
    return Files.readAllLines(log).stream().filter(line -> !line.contains("Picked up ")).toList();
  }

  /** Loads the library. Given a bad model, it exits while other threads keep trying that. */
  static final class Child {
    public static void main(String[] arguments) throws Exception {
      NativeLibrary.load();
      if (arguments.length == 0) {
        return;
      }
      Thread.setDefaultUncaughtExceptionHandler((thread, error) -> Runtime.getRuntime().halt(2));
      byte[] model = Files.readAllBytes(Path.of(arguments[0]));
      CountDownLatch refusals = new CountDownLatch(REFUSALS);
      for (int i = 0; i < 3; i++) {
        new Thread(() -> keepTrying(model, refusals)).start();
      }
      refusals.await();
      System.exit(0);
    }

    private static void keepTrying(byte[] model, CountDownLatch refusals) {
      while (true) {
        try (var data = new VelnorHotwordData(model, Support.RATE);
            var recognizer = new VelnorHotwordRecognizer(data)) {
          throw new AssertionError("The model was accepted.");
        } catch (IllegalArgumentException expected) {
          refusals.countDown();
        }
      }
    }
  }
}
