/*
 * Takes a stream through two phases, finding the delay and then erasing, and moves samples between
 * the caller's arrays, two ring buffers and the eraser. EchoCancellerProcess picks the phase from
 * the state at each call: Align or Skip passes mixed samples through until the delay is known, and
 * from the next call on Erase drains the buffers before it reads the caller's arrays. The helpers
 * share one Streams, whose ranges shrink as samples are taken, so the counts reported at the end
 * follow from what is left.
 */
#include "speech/dorix/echo_canceller/echo_canceller.h"

#include <algorithm>

#include "speech/dorix/math/sample_range.h"

namespace dorix {
namespace {

// What is left of the caller's arrays.
struct Streams {
  InputSamples reference;
  InputSamples mixed;
  OutputSamples output;
};

// Letting the mixed stream run ahead by the delay lines it up with the reference.
void Skip(const EchoCancellerData* data, EchoCancellerState* state, Streams* streams) {
  const size_t count =
      std::min({state->mixed_samples_to_skip, streams->mixed.size, streams->output.size});
  std::copy_n(streams->mixed.Take(count), count, streams->output.Take(count));
  state->mixed_samples_to_skip -= count;
  // If there is nothing to skip, the first call falls through to the latch without moving a
  // sample.
  if (state->mixed_samples_to_skip > 0) return;
  state->aligner_result.latched = 1;
  // Negative because the mixed stream is the one that ran ahead: after a delay of 160, mixed
  // sample 160 meets reference sample 0.
  state->aligner_result.peak_correlation_index = -data->precomputed_alignment;
}

void KeepNewest(size_t count, CircularBufferInt16* buffer) {
  buffer->Consume(buffer->Size() - std::min(buffer->Size(), count));
}

void BufferReference(size_t count, CircularBufferInt16* buffer, Streams* streams) {
  // With a capacity of 1000, 300 new samples leave the newest 700 in place, while 1200 empty the
  // buffer and have their own first 200 passed over.
  const size_t kept = std::min(count, buffer->capacity);
  KeepNewest(buffer->capacity - kept, buffer);
  buffer->Append(streams->reference.Take(count) + (count - kept), kept);
}

// Mixed samples are never dropped: the oldest make way by going to the output. Returns how many of
// the `due` ones got in.
size_t BufferMixed(size_t due, CircularBufferInt16* buffer, Streams* streams) {
  const size_t offered = std::min(due, streams->mixed.size);
  const size_t excess = offered - std::min(offered, buffer->Room());
  // With 300 offered, room for 100 and an output of 50, the excess is 200 but only 50 can leave,
  // so 150 get in and the caller keeps the other 150.
  const size_t pushed_out = std::min({excess, buffer->Size(), streams->output.size});
  buffer->Take(pushed_out, streams->output.Take(pushed_out));
  const size_t moved = std::min(offered, buffer->Room());
  buffer->Append(streams->mixed.Take(moved), moved);
  return moved;
}

void Align(const EchoCancellerData* data, EchoCancellerState* state, Streams* streams) {
  // This refers into the state, so a remainder survives the call. The aligner runs again only once
  // it is 0; otherwise it would be given mixed samples that it has already seen.
  size_t& due = state->aligner_mixed_samples_to_flush;
  while (streams->output.size > 0) {
    size_t reference_taken = 0;
    if (due == 0) {
      AlignerProcess(streams->reference.data, streams->reference.size, streams->mixed.data,
                     streams->mixed.size, &data->aligner_data, &state->aligner_state,
                     &state->aligner_result, &reference_taken, &due);
      BufferReference(reference_taken, &state->reference_buffer, streams);
    }
    const size_t moved = BufferMixed(due, &state->mixed_buffer, streams);
    due -= moved;
    if (state->aligner_result.latched || reference_taken + moved == 0) return;
  }
}

// Where the eraser gets its next samples of one signal: from the buffer until that is empty, and
// then from the caller.
class Source {
 public:
  Source(CircularBufferInt16* buffer, InputSamples* input) : buffer_(buffer), input_(input) {}

  const int16_t* samples() const { return buffer_->empty ? input_->data : buffer_->Oldest(); }
  size_t size() const { return buffer_->empty ? input_->size : buffer_->OldestRun(); }

  void Consume(size_t count) {
    if (buffer_->empty) {
      input_->Take(count);
    } else {
      buffer_->Consume(count);
    }
  }

 private:
  CircularBufferInt16* buffer_;
  InputSamples* input_;
};

// Drops the buffered reference that no mixed sample matches. Returns how many of the oldest
// buffered mixed samples match none of it in turn.
size_t PairBuffers(EchoCancellerState* state) {
  // Pairs are counted back from the newest end of both buffers. With 500 mixed samples and a lag
  // of 100, 600 reference samples match: of 800 the oldest 200 are dropped, while 560 all stay and
  // leave the oldest 40 mixed samples without a partner.
  const size_t lag = std::max(state->aligner_result.estimated_lag, 0);
  const size_t matching = state->mixed_buffer.Size() + lag;
  KeepNewest(matching, &state->reference_buffer);
  return state->mixed_buffer.empty ? 0 : matching - state->reference_buffer.Size();
}

void Erase(const EchoCancellerData* data, EchoCancellerState* state, Streams* streams) {
  Source reference(&state->reference_buffer, &streams->reference);
  Source mixed(&state->mixed_buffer, &streams->mixed);
  size_t consumed = 0;
  size_t written = 0;
  // One round offers a single contiguous run of each signal, so it takes several to cross the wrap
  // of a ring or to pass from a buffer to the caller's array.
  do {
    const size_t unmatched = PairBuffers(state);
    const bool silent = unmatched > 0;
    written = EraserProcess(silent ? nullptr : reference.samples(), mixed.samples(),
                            std::min(silent ? unmatched : reference.size(), mixed.size()),
                            &data->eraser_data, &state->eraser_state, streams->output.data,
                            streams->output.size, &consumed);
    // Mixed samples without a partner use up no reference, which keeps the later pairs matched.
    if (!silent) reference.Consume(consumed);
    mixed.Consume(consumed);
    streams->output.Take(written);
  } while (consumed + written > 0);
}

uint64_t WindowStart(const AlignerSignal& signal) {
  return signal.count - signal.bit_buffer.Size();
}

}  // namespace

size_t EchoCancellerProcess(const int16_t* reference, size_t reference_count, const int16_t* mixed,
                            size_t mixed_count, const EchoCancellerData* data,
                            EchoCancellerState* state, size_t* reference_consumed,
                            size_t* mixed_consumed, int16_t* output, size_t capacity) {
  Streams streams{{reference, reference_count}, {mixed, mixed_count}, {output, capacity}};
  // The latch alone is not enough. PairBuffers relies on the mixed buffer having received all that
  // the aligner took, so Align goes on until nothing is due.
  if (state->aligner_result.latched && state->aligner_mixed_samples_to_flush == 0) {
    Erase(data, state, &streams);
  } else if (data->precomputed_alignment < 0) {
    Align(data, state, &streams);
  } else {
    Skip(data, state, &streams);
  }
  *reference_consumed = reference_count - streams.reference.size;
  *mixed_consumed = mixed_count - streams.mixed.size;
  return capacity - streams.output.size;
}

size_t EchoCancellerFlush(const EchoCancellerData* data, EchoCancellerState* state, int16_t* output,
                          size_t capacity) {
  const size_t erased = EraserFlush(&data->eraser_data, &state->eraser_state, output, capacity);
  // What the eraser holds is older than what is buffered, so it goes first. The buffered reference
  // stays, and PairBuffers trims it if erasing goes on.
  const size_t buffered = std::min(capacity - erased, state->mixed_buffer.Size());
  state->mixed_buffer.Take(buffered, output + erased);
  return erased + buffered;
}

size_t EchoCancellerIdealOutputSize(const EchoCancellerData* data) {
  return data->eraser_data.sample_step;
}

int32_t EchoCancellerAlignmentIndex(const EchoCancellerState* state) {
  const AlignerState& aligner = state->aligner_state;
  // Windows that start at reference sample 4000 and mixed sample 6400, with a peak at 100, give
  // -2300. The unsigned difference may wrap, and the cast brings the sign back.
  return static_cast<int32_t>(WindowStart(aligner.reference) - WindowStart(aligner.mixed) +
                              state->aligner_result.peak_correlation_index);
}

}  // namespace dorix
