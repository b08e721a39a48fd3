package com.velnor.speech.dorix;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.LinkedHashSet;
import java.util.Set;

/**
 * Watches what natives take from the heap (allocations) and from the VM (requests: look-ups,
 * objects, pins and global references), and refuses any one of them. It needs the probed build of
 * the speech library.
 */
final class NativeProbe {
  private static final int NONE = -1;

  static {
    NativeLibrary.load();
  }

  record Use(Throwable thrown, int allocations, int requests) {}

  private NativeProbe() {}

  /** Runs an action that must succeed and leave nothing behind. */
  static Use measure(Runnable action) {
    Use use = measure(action, NONE, NONE);
    if (use.thrown != null) {
      throw new AssertionError(use.thrown);
    }
    return use;
  }

  /**
   * Runs an action once for each of its allocations and requests, with that one refused. Each time
   * it must throw and leave nothing behind. Returns the different exceptions, as text.
   */
  static Set<String> failEachStep(Runnable action) {
    action.run(); // The first run also loads classes, and fills what is set up once.
    Use whole = measure(action);
    Set<String> errors = new LinkedHashSet<>();
    for (int step = 0; step < whole.allocations + whole.requests; step++) {
      Throwable thrown =
          step < whole.allocations
              ? measure(action, step, NONE).thrown
              : measure(action, NONE, step - whole.allocations).thrown;
      assertNotNull(thrown, "step " + step + " of " + whole + " failed unnoticed");
      errors.add(thrown.getClass().getSimpleName() + ": " + thrown.getMessage());
    }
    return errors;
  }

  /** Runs an action, and returns how many more global references there are after it. */
  static int globalReferencesMadeBy(Runnable action) {
    int[] counts = new int[4];
    assertNull(nativeMeasure(action, NONE, NONE, counts));
    return counts[3];
  }

  private static Use measure(Runnable action, int failingAllocation, int failingRequest) {
    int[] counts = new int[4];
    Throwable thrown = nativeMeasure(action, failingAllocation, failingRequest, counts);
    assertEquals(0, counts[2], "blocks left after " + thrown);
    assertEquals(0, counts[3], "global references left after " + thrown);
    return new Use(thrown, counts[0], counts[1]);
  }

  private static native Throwable nativeMeasure(
      Runnable action, int failingAllocation, int failingRequest, int[] counts);
}
