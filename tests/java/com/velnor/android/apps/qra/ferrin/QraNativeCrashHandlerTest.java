package com.velnor.android.apps.qra.ferrin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velnor.testing.ChildVm;
import java.io.File;
import java.lang.reflect.Field;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

final class QraNativeCrashHandlerTest {
  @Test
  void refusesANullPath() {
    assertThrows(
        NullPointerException.class, () -> QraNativeCrashHandler.installSignalHandler(null));
  }

  @Test
  void marksACrashAndLetsTheVmReportIt(@TempDir Path folder) throws Exception {
    ProcessBuilder vm =
        ChildVm.with(
            "-Xint", "-XX:+UseSerialGC", "-XX:-CreateCoredumpOnCrash", Crasher.class.getName());
    Process child = vm.directory(folder.toFile()).redirectErrorStream(true).start();
    String output = new String(child.getInputStream().readAllBytes());

    assertNotEquals(0, child.waitFor(), output);
    assertTrue(output.contains("installed true, marked false"), output);
    assertTrue(output.contains("SIGSEGV"), output);
    assertEquals(0, Files.size(folder.resolve("marker")));
  }

  /** Installs the handler and writes to an address that is not mapped. */
  static final class Crasher {
    public static void main(String[] arguments) throws ReflectiveOperationException {
      Class<?> unsafe = Class.forName("sun.misc.Unsafe");
      Field instance = unsafe.getDeclaredField("theUnsafe");
      instance.setAccessible(true);

      boolean installed = QraNativeCrashHandler.installSignalHandler("marker");
      System.out.println("installed " + installed + ", marked " + new File("marker").exists());
      unsafe.getMethod("putLong", long.class, long.class).invoke(instance.get(null), 16L, 1L);
    }
  }
}
