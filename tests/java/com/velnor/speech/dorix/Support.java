package com.velnor.speech.dorix;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.SequenceInputStream;
import java.io.UncheckedIOException;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.ShortBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import java.util.function.Supplier;
import org.junit.jupiter.api.function.Executable;

/** What the Java tests share. */
final class Support {
  static final int RATE = 16000;

  static final Class<IllegalArgumentException> ARGUMENT = IllegalArgumentException.class;
  static final Class<IllegalStateException> STATE = IllegalStateException.class;
  static final Class<NullPointerException> NULL = NullPointerException.class;
  static final Class<ArrayIndexOutOfBoundsException> BOUNDS = ArrayIndexOutOfBoundsException.class;
  static final Class<OutOfMemoryError> MEMORY = OutOfMemoryError.class;
  static final Class<UnsupportedOperationException> UNSUPPORTED =
      UnsupportedOperationException.class;

  static final String ODD = " is not a multiple of 2";
  static final String NEGATIVE = "offsets and lengths must not be negative";

  /** Added to a small offset, it overflows. */
  static final int HUGE = Integer.MAX_VALUE - 1;

  private static final int WAV_HEADER_BYTES = 44;

  private Support() {}

  static Path path(String name) {
    return Path.of(System.getProperty("dorix.root"), name);
  }

  static byte[] file(String name) {
    return read(path(name));
  }

  /** One of the models that the build writes for these tests, which no sample provides. */
  static byte[] builtModel(String name) {
    return read(Path.of(System.getProperty("dorix.models"), name + ".model"));
  }

  private static byte[] read(Path path) {
    try {
      return Files.readAllBytes(path);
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

  /** A stream that gives at most {@code most} bytes a read, and says that all the rest is ready. */
  static InputStream trickle(byte[] bytes, int most) {
    return new ByteArrayInputStream(bytes) {
      @Override
      public synchronized int read(byte[] buffer, int offset, int length) {
        return super.read(buffer, offset, Math.min(length, most));
      }
    };
  }

  /** A stream that fails to say what it has ready, as some do that cannot tell. */
  static InputStream unsure(InputStream stream) {
    return new FilterInputStream(stream) {
      @Override
      public int available() throws IOException {
        throw new IOException("cannot tell");
      }
    };
  }

  /**
   * Reads a stream over a live source, such as a pipe from a program that waits for the result of
   * each chunk it sends: the source has one chunk of {@code bytes} ready at a time, and says so.
   * When it is read past a chunk, it checks that the stream has handed out all that the chunks so
   * far give: what a stream over them gives before it must wait for its source.
   *
   * @param open makes the stream over a source
   * @return all that the stream gave
   */
  static byte[] readLive(Function<InputStream, InputStream> open, byte[] bytes, int chunk)
      throws IOException {
    var received = new ByteArrayOutputStream();
    var live =
        new ByteArrayInputStream(bytes) {
          private int chunkEnd;

          @Override
          public synchronized int read(byte[] buffer, int offset, int length) {
            if (pos == chunkEnd && pos < count) {
              byte[] given = Arrays.copyOf(bytes, pos);
              assertArrayEquals(
                  outputBeforeStalling(open, given),
                  received.toByteArray(),
                  "The source was read again before the output of its first " + pos + " bytes");
              chunkEnd = Math.min(pos + chunk, count);
            }
            return super.read(buffer, offset, Math.min(length, chunkEnd - pos));
          }

          @Override
          public synchronized int available() {
            return chunkEnd - pos;
          }
        };
    try (InputStream stream = open.apply(live)) {
      stream.transferTo(received);
    }
    return received.toByteArray();
  }

  /** What a stream gives of {@code given} before its source stalls. */
  private static byte[] outputBeforeStalling(
      Function<InputStream, InputStream> open, byte[] given) {
    InputStream stalled =
        new InputStream() {
          @Override
          public int read() throws IOException {
            throw new IOException("stalled");
          }
        };
    var output = new ByteArrayOutputStream();
    try (InputStream stream = open.apply(new SequenceInputStream(stream(given), stalled))) {
      byte[] buffer = new byte[1000];
      IOException stall =
          assertThrows(
              IOException.class,
              () -> {
                while (true) {
                  output.write(buffer, 0, stream.read(buffer));
                }
              });
      assertEquals("stalled", stall.getMessage());
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    return output.toByteArray();
  }

  /**
   * Each kind of failure that a source may throw: checked, unchecked, an error, and a checked
   * exception that the source's language did not make it declare.
   */
  static final List<Supplier<Throwable>> FAILURES =
      List.of(
          () -> new IOException("try again"),
          () -> new UncheckedIOException(new IOException("try again")),
          () -> new IllegalStateException("try again"),
          () -> new RuntimeException("try again"),
          () -> new Error("try again"),
          () -> new Exception("try again"));

  /** Makes sources that fail now and then, and reads streams over them to the end regardless. */
  static final class Failures {
    private final Supplier<Throwable> kind;

    /** What the sources threw and the reader has not yet seen, each once. */
    private final List<Throwable> unseen = new ArrayList<>();

    Failures(Supplier<Throwable> kind) {
      this.kind = kind;
    }

    /** A source that fails on every {@code period}th read, and reads {@code source} otherwise. */
    InputStream flaky(InputStream source, int period) {
      return new FilterInputStream(source) {
        private int turn;

        @Override
        public int read(byte[] buffer, int offset, int length) throws IOException {
          if (++turn % period == 0) {
            Throwable failure = kind.get();
            unseen.add(failure);
            throw Support.<IOException>sneaky(failure);
          }
          return super.read(buffer, offset, length);
        }
      };
    }

    /** Reads all of a stream, and again after each failure. */
    byte[] readAll(InputStream stream) throws Throwable {
      var all = new ByteArrayOutputStream();
      byte[] buffer = new byte[1000];
      for (int count = 0; count >= 0; ) {
        try {
          count = stream.read(buffer);
          all.write(buffer, 0, Math.max(count, 0));
        } catch (Throwable e) {
          if (!unseen.remove(e)) {
            throw e;
          }
        }
      }
      return all.toByteArray();
    }

    /** The failures that the sources threw and the reader never saw. */
    int unreported() {
      return unseen.size();
    }
  }

  /** Throws any throwable, as a source in a language without checked exceptions may. */
  @SuppressWarnings("unchecked")
  static <T extends Throwable> T sneaky(Throwable failure) throws T {
    throw (T) failure;
  }

  /** Sources whose reads it notes, each with the native calls that its stream had made by then. */
  static final class ReadWatch {
    ProcessedInputStream stream;
    private final List<Long> callsAtReads = new ArrayList<>();

    /** A source that gives at most {@code most} bytes a read. */
    InputStream source(byte[] bytes, int most) {
      return new ByteArrayInputStream(bytes) {
        @Override
        public synchronized int read(byte[] buffer, int offset, int length) {
          int count = super.read(buffer, offset, Math.min(length, most));
          if (count > 0) {
            callsAtReads.add(stream.processCalls);
          }
          return count;
        }
      };
    }

    /** Whether each read that gave bytes came after a native call that the one before did not. */
    boolean eachReadHadItsOwnCall() {
      for (int i = 1; i < callsAtReads.size(); i++) {
        if (callsAtReads.get(i) <= callsAtReads.get(i - 1)) {
          return false;
        }
      }
      return true;
    }
  }

  static void assertThrown(Class<? extends Throwable> type, String message, Executable action) {
    try {
      action.execute();
    } catch (Throwable thrown) {
      assertEquals(type.getName() + ": " + message, thrown.toString());
      return;
    }
    fail("Nothing was thrown in place of: " + message);
  }

  /** The process method of an endpointer or a recognizer. */
  interface Processor {
    Object process(byte[] audio, int startByte, int lengthBytes);
  }

  static void assertChecksItsAudio(Processor p) {
    byte[] b = new byte[8];
    String over = "startByte + lengthBytes is over the end of the audioBuffer";
    assertThrown(ARGUMENT, "audio buffer must not be null", () -> p.process(null, 1, 1));
    assertThrown(
        ARGUMENT, "startByte is not 2 byte aligned to sample size", () -> p.process(b, 1, 1));
    assertThrown(ARGUMENT, "lengthBytes" + ODD, () -> p.process(b, 0, 9));
    assertThrown(BOUNDS, over, () -> p.process(b, 2, 8));
    assertThrown(BOUNDS, over, () -> p.process(b, 4, HUGE));
    assertThrown(BOUNDS, NEGATIVE, () -> p.process(b, -4, 4));
    assertThrown(BOUNDS, NEGATIVE, () -> p.process(b, 4, -4));
    assertNotNull(p.process(b, 8, 0));
  }

  /** One step of a vector's transcript, and the lines that it must print; each as its words. */
  record Step(String[] words, List<String[]> printed) {
    int number(int index) {
      return Integer.parseInt(words[index]);
    }
  }

  static List<Step> transcript(String name) {
    List<Step> steps = new ArrayList<>();
    for (String line : new String(vector(name + ".txt"), StandardCharsets.UTF_8).split("\n")) {
      if (line.startsWith(" ")) {
        steps.get(steps.size() - 1).printed.add(line.trim().split(" "));
      } else {
        steps.add(new Step(line.split(" "), new ArrayList<>()));
      }
    }
    return steps;
  }

  /** The audio that the cases of a vector's folder share. */
  static byte[] audioOf(String name) {
    return vector(name.substring(0, name.indexOf('/')) + "/audio.pcm");
  }

  /** A copy of a model in which {@code text} is overwritten. */
  static byte[] patched(byte[] model, String text, byte[] replacement) {
    byte[] copy = model.clone();
    int start = new String(model, StandardCharsets.ISO_8859_1).indexOf(text);
    System.arraycopy(replacement, 0, copy, start, replacement.length);
    return copy;
  }

  /** A copy of a model that ends in its id, with the id's length given again after it, as 0. */
  static byte[] withoutIdLength(byte[] model) {
    byte[] copy = Arrays.copyOf(model, model.length + 3);
    copy[0]++; // The root's count of fields.
    copy[model.length] = (byte) 254;
    return copy;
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
