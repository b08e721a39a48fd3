#include "speech/common/error_domains.h"

#include "speech/common/error_code.h"

#define REGISTRAR(name, code, description) {kDomain, #name, code, description},

void RegisterKerloErrorCodes() {
  static constexpr char kDomain[] = "kerlo";
  [[maybe_unused]] static const ErrorCodeRegistrar kRegistrars[] = {KERLO_ERROR_CODES(REGISTRAR)};
}

void RegisterSpeechErrorCodes() {
  static constexpr char kDomain[] = "speech";
  [[maybe_unused]] static const ErrorCodeRegistrar kRegistrars[] = {SPEECH_ERROR_CODES(REGISTRAR)};
}
