package com.velnor.speech.dorix;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrowsExactly;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.ShortBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import org.junit.jupiter.api.function.Executable;

/** What the Java tests share. */
final class Support {
  static final int RATE = 16000;

  static final Class<IllegalArgumentException> ARGUMENT = IllegalArgumentException.class;
  static final Class<IllegalStateException> STATE = IllegalStateException.class;
  static final Class<NullPointerException> NULL = NullPointerException.class;
  static final Class<ArrayIndexOutOfBoundsException> BOUNDS = ArrayIndexOutOfBoundsException.class;
  static final Class<UnsupportedOperationException> UNSUPPORTED =
      UnsupportedOperationException.class;

  static final String NEGATIVE = "offsets and lengths must not be negative";

  /** Added to a small offset, it overflows. */
  static final int HUGE = Integer.MAX_VALUE - 1;

  private static final int WAV_HEADER_BYTES = 44;

  private Support() {}

  static Path path(String name) {
    return Path.of(System.getProperty("dorix.root"), name);
  }

  static byte[] file(String name) {
    try {
      return Files.readAllBytes(path(name));
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
  }

  static byte[] vector(String name) {
    return file("tests/vectors/" + name);
  }

  static byte[] recording(String name) {
    byte[] wav = file("examples/" + name + ".wav");
    return Arrays.copyOfRange(wav, WAV_HEADER_BYTES, wav.length);
  }

  static ShortBuffer samples(byte[] audio) {
    return ByteBuffer.wrap(audio).order(ByteOrder.LITTLE_ENDIAN).asShortBuffer();
  }

  static InputStream stream(byte[] bytes) {
    return new ByteArrayInputStream(bytes);
  }

  /** A stream that gives at most each of {@code counts} in turn, and promises nothing. */
  static InputStream ragged(byte[] bytes, int... counts) {
    return new ByteArrayInputStream(bytes) {
      private int turn;

      @Override
      public int read(byte[] buffer, int offset, int length) {
        return super.read(buffer, offset, Math.min(length, counts[turn++ % counts.length]));
      }

      @Override
      public int available() {
        return 0;
      }
    };
  }

  static void assertThrown(Class<? extends Throwable> type, String message, Executable action) {
    assertEquals(message, assertThrowsExactly(type, action, message).getMessage());
  }

  /** Calls a stream's native with its handle, and with what the class itself would never pass. */
  static int callNative(ProcessedInputStream stream, String name, Object... arguments)
      throws Throwable {
    Object[] all = new Object[1 + arguments.length];
    all[0] = stream.handle;
    System.arraycopy(arguments, 0, all, 1, arguments.length);
    for (Method method : stream.getClass().getDeclaredMethods()) {
      if (method.getName().equals(name)) {
        method.setAccessible(true);
        try {
          return (Integer) method.invoke(stream, all);
        } catch (InvocationTargetException e) {
          throw e.getCause();
        }
      }
    }
    throw new NoSuchMethodException(name);
  }

  static int intField(Object object, String name) throws ReflectiveOperationException {
    Field field = object.getClass().getDeclaredField(name);
    field.setAccessible(true);
    return field.getInt(object);
  }
}
