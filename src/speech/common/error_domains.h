// The error codes, by domain: each is a constant such as kerlo::INTERRUPTED, and prints by that
// name once its domain is registered.

#pragma once

#include <cstdint>

#define KERLO_ERROR_CODES(CODE)                                                           \
  CODE(INITIALIZATION_ERROR, -73501, "Initialization Error")                              \
  CODE(FILE_READ_ERROR, -73502, "File Read Error")                                        \
  CODE(FILE_WRITE_ERROR, -73503, "File Write Error")                                      \
  CODE(BAD_PROTO_FILE, -73504, "Bad Proto File")                                          \
  CODE(NOT_IMPLEMENTED, -73505, "Not implemented")                                        \
  CODE(CREATE_THREAD_FAILED, -73520, "Create Thread Failed")                              \
  CODE(JOIN_THREAD_FAILED, -73521, "Join Thread Failed")                                  \
  CODE(THREADPOOL_SCHEDULE_FAILED, -73522, "Threadpool Schedule Failed")                  \
  CODE(THREADPOOL_ALREADY_SHUTDOWN, -73523, "Threadpool already shutdown")                \
  CODE(INTERRUPTED, -73524, "Thread interrupted")                                         \
  CODE(END_OF_STREAM, -73530, "End of Stream")                                            \
  CODE(STREAM_BROKEN, -73531, "Stream Broken")                                            \
  CODE(STREAM_INVALID_NUM_OBJECTS, -73532, "Invalid Number of Objects")                   \
  CODE(STREAM_INVALID_FRAME_INDEX, -73533, "Invalid Frame Index")                         \
  CODE(STREAM_INVALID_FRAME_DIMENSION, -73534, "Invalid Frame Dimension")                 \
  CODE(STREAM_VALUES_DONT_MATCH, -73535, "Values Don't Match")                            \
  CODE(STREAM_OUT_OF_BOUND_FRAME, -73536, "Out of Bound Frame")                           \
  CODE(STREAM_NOT_CONNECTABLE, -73537, "Stream Not Connectable")                          \
  CODE(STREAM_NOT_FOUND, -73538, "Stream Not Found")                                      \
  CODE(DUPLICATE_STREAM, -73539, "Duplicate Stream")                                      \
  CODE(BAD_STREAM_NAME, -73540, "Bad Stream Name")                                        \
  CODE(UNEXPECTED_INPUT, -73541, "Unexpected Input")                                      \
  CODE(GENERIC_STREAM_FAILURE, -73542, "Internal Stream Failure")                         \
  CODE(STREAM_CANCELED, -73543, "Stream Canceled")                                        \
  CODE(PULL_REQUEST, -73544, "ResultGenerator Requesting Pull from CombinedResultStream") \
  CODE(UNREGISTERED_CLASS, -73550, "Unregistered Class")                                  \
  CODE(INVALID_PARAMETER, -73551, "Invalid Parameter")                                    \
  CODE(DUPLICATE_RESOURCE, -73552, "Duplicate Resource")                                  \
  CODE(RESOURCE_NOT_DEFINED, -73553, "Resource Not Defined")                              \
  CODE(RESOURCE_TYPE_MISMATCH, -73554, "Resource Type Mismatch")                          \
  CODE(CLASS_TYPE_MISMATCH, -73555, "Requested Type Does Not Match Actual Type")          \
  CODE(BAD_RECO_RESULT, -73560, "Bad data in RecognitionResult")                          \
  CODE(BAD_HYPOTHESIS0, -73561, "Bad data in Hypothesis 0 of RecognitionResult")          \
  CODE(BAD_ALTERNATES, -73562, "Inconsistent data across alternates in Hypothesis 0")     \
  CODE(BAD_ALIGNMENTS, -73563, "Inconsistent data across alignments in Hypothesis 0")     \
  CODE(LOGGING_DISABLED, -73570, "Logging not enabled for request.")

#define SPEECH_ERROR_CODES(CODE)                       \
  CODE(FILE_NOT_FOUND, -76001, "File Not Found Error") \
  CODE(MMAP_READ_ERROR, -76002, "MMAP File Read Error")

#define DEFINE_ERROR_CONSTANT(name, code, description) inline constexpr int32_t name = code;

namespace kerlo {
KERLO_ERROR_CODES(DEFINE_ERROR_CONSTANT)
}  // namespace kerlo

namespace speech {
SPEECH_ERROR_CODES(DEFINE_ERROR_CONSTANT)
}  // namespace speech

#undef DEFINE_ERROR_CONSTANT

// Steps of start-up. Repeating one does nothing.
void RegisterKerloErrorCodes();
void RegisterSpeechErrorCodes();
