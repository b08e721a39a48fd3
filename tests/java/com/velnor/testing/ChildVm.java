package com.velnor.testing;

import java.util.ArrayList;
import java.util.List;

/** For tests that need a VM of their own. */
public final class ChildVm {
  private ChildVm() {}

  /** A VM with this one's classes and libraries, and these options, main class and arguments. */
  public static ProcessBuilder with(String... arguments) {
    List<String> command = new ArrayList<>(List.of(System.getProperty("dorix.java").split("\\|")));
    command.add("-Djava.library.path=" + System.getProperty("java.library.path"));
    command.addAll(List.of("-cp", System.getProperty("java.class.path")));
    command.addAll(List.of(arguments));
    return new ProcessBuilder(command);
  }
}
