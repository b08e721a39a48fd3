package com.velnor.speech.dorix;

/** The shared library that holds the natives of this package. */
final class NativeLibrary {
  private NativeLibrary() {}

  static void load() {
    System.loadLibrary("velnor_speech_dorix_jni");
  }
}
