/*
 * Turns a stored network into config structs through three constant tables, one per record type.
 * Reading a model runs the layer reader on the elements of its layer array, and a layer in turn
 * reads its patch geometry as a nested record. Nothing here compares a layer's sizes with its
 * arrays; NnLayerInit does that later.
 */
#include "speech/dorix/nn/nn_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

// The first four members are inherited, so their pointers have the type of a PatchGeometry member,
// which Optional must accept beside those of NnPatchConfig itself.
constexpr auto kPatchFields =
    Record<NnPatchConfig>("NnPatchConfig",
                          Optional(1, "patch_frames", &NnPatchConfig::patch_frames),
                          Optional(2, "patch_width", &NnPatchConfig::patch_width),
                          Optional(3, "frame_stride", &NnPatchConfig::frame_stride),
                          Optional(4, "width_stride", &NnPatchConfig::width_stride),
                          Optional(5, "num_filters", &NnPatchConfig::num_filters))
        .Silent();

using Layer = NnLayerConfig;

// Ties an array to the members that give its count and element size, and puts in `bytes` the room
// it takes once padded to whole groups: 10 biases of 4 bytes fill 16 elements, so 64 bytes.
// NnLayerInit holds a layer's reach against that figure, so sums formed in groups may run into the
// padding but not past it.
constexpr auto LayerArray(uint32_t Layer::*count, uint8_t Layer::*element_size,
                          size_t Layer::*bytes) {
  return InPlace(count, kDefaultAlignment)
      .ElementSizeIn(element_size, bytes)
      .PaddedTo(kNnGroupSize);
}

constexpr auto kWeights =
    LayerArray(&Layer::weights_size, &Layer::weights_element_size, &Layer::weights_bytes);
constexpr auto kBiases =
    LayerArray(&Layer::biases_size, &Layer::biases_element_size, &Layer::biases_bytes);

// Counts and element sizes are listed ahead of the arrays that refer to them, whatever their field
// numbers. `linear` and `kind` take 32 bits in memory but one byte in the file. Even when
// patch_size replaces the geometry in `patch`, NnLayerInit still takes num_filters from there, so
// a record can need both.
constexpr auto kLayerFields =
    Record<Layer>("NnLayerConfig",  //
                  Required(254, "weights_size", &Layer::weights_size),
                  Required(7, "weights_element_size", &Layer::weights_element_size),
                  Required(1, "weights", &Layer::weights, kWeights),
                  Required(253, "biases_size", &Layer::biases_size),
                  Required(8, "biases_element_size", &Layer::biases_element_size),
                  Required(2, "biases", &Layer::biases, kBiases),
                  Required(3, "scale", &Layer::scale),              //
                  Required(4, "num_inputs", &Layer::num_inputs),    //
                  Required(5, "num_outputs", &Layer::num_outputs),  //
                  Required(6, "row_size", &Layer::row_size),
                  Optional(9, "linear", &Layer::linear, StoredAs<uint8_t>()),
                  Optional(10, "patch_size", &Layer::patch_size),
                  Optional(11, "reserved_11", &Layer::reserved_11),
                  Optional(12, "reserved_12", &Layer::reserved_12),
                  Optional(13, "reserved_13", &Layer::reserved_13),
                  Optional(14, "kind", &Layer::kind, StoredAs<uint8_t>()),
                  Optional(15, "patch", &Layer::patch, Nested(NnPatchConfigRead)),
                  Optional(16, "frame_hop", &Layer::frame_hop),
                  Optional(17, "skip_warmup", &Layer::skip_warmup))
        .Silent();

// ApplyOutputActivation takes its scale from the last layer for either model type, so the layers
// are required even beside an embedded network.
constexpr auto kModelFields =
    VersionedRecord<NnModelConfig>(
        "NnModelConfig", kNnModelVersion,  //
        Required(1, "num_layers", &NnModelConfig::num_layers),
        Required(2, "layers", &NnModelConfig::layers,
                 RecordArray(&NnModelConfig::num_layers, NnLayerConfigRead)),
        Required(3, "reserved_3", &NnModelConfig::reserved_3),
        Required(4, "reserved_4", &NnModelConfig::reserved_4),
        Required(5, "reserved_5", &NnModelConfig::reserved_5),
        Optional(6, "type", &NnModelConfig::type, StoredAs<uint8_t>()),
        Optional(248, "network_size", &NnModelConfig::network_size),
        Optional(7, "network", &NnModelConfig::network,
                 InPlace(&NnModelConfig::network_size, kDefaultAlignment).CuttingItsCount()),
        Optional(8, "output_scale", &NnModelConfig::output_scale),
        Optional(9, "output_activation", &NnModelConfig::output_activation))
        .Silent();

}  // namespace

NnPatchConfig* NnPatchConfigRead(ByteBuffer* cursor, NnPatchConfig* out, bool* ok,
                                 MemoryArena* arena) {
  return kPatchFields.Read(cursor, out, ok, arena);
}

NnLayerConfig* NnLayerConfigRead(ByteBuffer* cursor, NnLayerConfig* out, bool* ok,
                                 MemoryArena* arena) {
  return kLayerFields.Read(cursor, out, ok, arena);
}

// The weights, biases and embedded network of the result stay in the file's bytes, which must
// therefore outlive it.
NnModelConfig* NnModelConfigRead(ByteBuffer* cursor, NnModelConfig* out, bool* ok,
                                 MemoryArena* arena) {
  return kModelFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
