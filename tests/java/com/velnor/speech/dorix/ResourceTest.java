package com.velnor.speech.dorix;

import static com.velnor.speech.dorix.NativeProbe.failEachStep;
import static com.velnor.speech.dorix.Support.*;
import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.util.Set;
import org.junit.jupiter.api.Test;

/** Whatever fails, Java gets an exception, and no memory or global reference stays behind. */
class ResourceTest {
  private static final String NO_MEMORY = "OutOfMemoryError: Failed to allocate ";
  private static final String NO_FIELD = "NoSuchFieldError: ";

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
}
