package com.velnor.android.apps.qra.ferrin;

/**
 * Lets an app learn, on its next start, that its process crashed in native code.
 *
 * <pre>{@code
 * File marker = new File(filesDir, "native_crash");
 * boolean crashedLastTime = marker.delete();
 * QraNativeCrashHandler.installSignalHandler(marker.getPath());
 * }</pre>
 *
 * <p>A desktop VM raises SIGSEGV for its own ends, which would leave a marker without a crash.
 * Preload the VM's {@code libjsig} there, so that it sees its own signals first.
 */
public final class QraNativeCrashHandler {
  static {
    System.loadLibrary("ferrin");
  }

  private QraNativeCrashHandler() {}

  /**
   * Installs a handler for SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGPIPE, SIGSTKFLT and
   * SIGTRAP. It creates an empty file, unless one exists, and hands the signal on to the action
   * that was in place before. A second call changes the path and keeps those earlier actions.
   *
   * @param markerPath the file to create; its folder must exist
   * @return false if the handler could not be installed; the actions are then as they were
   * @throws NullPointerException if the path is null
   */
  public static boolean installSignalHandler(String markerPath) {
    return nativeInstallSignalHandler(markerPath);
  }

  private static native boolean nativeInstallSignalHandler(String path);
}
