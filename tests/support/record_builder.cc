/*
 * Keeps a record as an ordered list of field ids with their chunks of bytes, and turns it into a
 * file on request. Setters of values end in Set, AppendTo flattens nested records into their
 * parent's chunks, and Encode joins the chunks and inserts the padding. A nested record is copied
 * when it is added, so later changes to it don't reach the parent.
 */
#include "support/record_builder.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "speech/dorix/memory/fingerprint.h"
#include "speech/dorix/memory/model_id.h"
#include "speech/dorix/memory/record_reader.h"

namespace test {

RecordBuilder RecordBuilder::Versioned(uint16_t version) {
  RecordBuilder record;
  record.header_words_ = {version};
  return record;
}

RecordBuilder RecordBuilder::Root(uint16_t hash, uint16_t version) {
  RecordBuilder record;
  record.header_words_ = {hash, version};
  return record;
}

RecordBuilder& RecordBuilder::Absent(uint8_t id) { return U8(id, dorix::kFieldAbsent); }

RecordBuilder& RecordBuilder::Records(uint8_t id, const std::vector<RecordBuilder>& records) {
  Chunks chunks;
  for (const RecordBuilder& record : records) record.AppendTo(&chunks);
  return Set(id, std::move(chunks));
}

RecordBuilder& RecordBuilder::Text(uint8_t id, const std::string& text, size_t alignment) {
  return Array(id, Bytes(text.begin(), text.end()), alignment);
}

RecordBuilder& RecordBuilder::ModelId(const std::string& id) {
  U16(dorix::kModelIdLengthFieldId, id.size());
  return Text(dorix::kModelIdFieldId, id, dorix::kDefaultAlignment);
}

RecordBuilder& RecordBuilder::Without(uint8_t id) {
  const auto has_id = [id](const auto& field) { return field.first == id; };
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), has_id), fields_.end());
  return *this;
}

RecordBuilder& RecordBuilder::Then(const RecordBuilder& more) {
  // This bypasses Set so that duplicate ids survive; a later Set changes only the first of them.
  // The header words of `more` are not taken over.
  fields_.insert(fields_.end(), more.fields_.begin(), more.fields_.end());
  return *this;
}

Bytes RecordBuilder::Encode() const {
  Chunks chunks;
  AppendTo(&chunks);
  Bytes file;
  for (const Chunk& chunk : chunks) {
    // An empty chunk gets no padding. Otherwise a file of 5 bytes grows to 16 before a chunk
    // aligned to 16, with zeros in the gap.
    if (!chunk.bytes.empty()) file.resize(RoundUp(file.size(), chunk.alignment));
    file.insert(file.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  return file;
}

Bytes RecordBuilder::EncodeWithFingerprint(const std::string& name) const {
  // Zeros after the name hold the fingerprint's place, so the file has its final size before the
  // fingerprint is computed. The id must be the last field, since the place is found from the
  // file's end.
  Bytes file =
      RecordBuilder(*this).ModelId(name + std::string(dorix::kFingerprintSize, 0)).Encode();
  auto* fingerprint = reinterpret_cast<char*>(&file[file.size() - dorix::kFingerprintSize]);
  dorix::ComputeDataFingerprint(file.data(), file.size(), fingerprint);
  return file;
}

RecordBuilder& RecordBuilder::Set(uint8_t id, Chunks value) {
  for (auto& field : fields_) {
    if (field.first != id) continue;
    field.second = std::move(value);
    return *this;
  }
  fields_.emplace_back(id, std::move(value));
  return *this;
}

void RecordBuilder::AppendTo(Chunks* chunks) const {
  // The count takes in the header words: a root with three fields writes 5.
  chunks->push_back({{static_cast<uint8_t>(header_words_.size() + fields_.size())}});
  for (const uint16_t word : header_words_) {
    chunks->push_back({{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)}});
  }
  for (const auto& [id, value] : fields_) {
    chunks->push_back({{id}});
    chunks->insert(chunks->end(), value.begin(), value.end());
  }
}

Bytes WithoutModelId(Bytes file) {
  // The trailer starts with the length's field id, the length, and the id's field id.
  for (size_t end = file.size(); end >= 4; --end) {
    uint8_t* const head = &file[end - 4];
    const size_t length = head[1] + 256 * head[2];
    // A head matches only if its id, after padding, would end exactly where the file does. With an
    // alignment of 8, a head that ends at byte 21 and gives length 10 needs a file of 24 + 10 = 34
    // bytes.
    if (head[0] == dorix::kModelIdLengthFieldId && head[3] == dorix::kModelIdFieldId &&
        RoundUp(end, dorix::kDefaultAlignment) + length == file.size()) {
      head[1] = head[2] = 0;
      file.resize(end);
      break;
    }
  }
  return file;
}

}  // namespace test
