// Writes the models that the Java tests need and that no sample has, made as the C++ tests make
// theirs, into the folder that is its one argument.

#include <fstream>
#include <string>

#include "speech/dorix/endpointer/endpointer_model.h"
#include "speech/dorix/hotword/loudness_model.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  bool ok = true;
  const auto write = [&](const std::string& name, const test::Bytes& model) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(model.data()),
               static_cast<std::streamsize>(model.size()));
    ok = ok && file.good();
  };
  // Frames of 2 s, in steps on either side of the longest whose bytes a Java int can count, and
  // in steps far beyond it.
  for (const int32_t step : {33'554, 33'555, 100'001}) {
    const std::string suffix = "_step_" + std::to_string(step) + ".model";
    write("hotword" + suffix, test::LongStepLoudnessModel(2000, step).Encode());
    write("endpointer" + suffix, test::LongStepEndpointerModel(2000, step).Encode());
  }
  // A verifier as wide as the limit lets a speaker's score be, which bounds the slots.
  write("hotword_wide_verifier.model", test::WideVerifierLoudnessModel(65536).Root().Encode());
  return ok ? 0 : 1;
}
