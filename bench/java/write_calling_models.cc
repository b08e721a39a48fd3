// Writes the files that make the most calls a second, and the rate of each, into the folder that is
// its one argument, for CallRate.java to run through Java.

#include <fstream>
#include <string>

#include "fastest_calls.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  bool ok = true;
  const auto write = [&](const std::string& name, const bench::calls::Calling& calling) {
    std::ofstream model(folder + "/" + name + ".model", std::ios::binary);
    model.write(reinterpret_cast<const char*>(calling.file.data()),
                static_cast<std::streamsize>(calling.file.size()));
    std::ofstream rate(folder + "/" + name + ".rate");
    rate << calling.sample_rate << '\n';
    ok = ok && model.good() && rate.good();
  };
  write("hotword_calls", bench::calls::FastestCallingHotword(false));
  write("hotword_calls_enrolled", bench::calls::FastestCallingHotword(true));
  write("endpointer_calls", bench::calls::FastestCallingEndpointer());
  return ok ? 0 : 1;
}
