/*
 * Checks the MD5 digest, the fingerprint made from it, and the model ID that carries the
 * fingerprint at the end of a file. The model tests build small root records, and Load turns the
 * outcome for each into a word or the ID text. Load first parses the file and then passes the
 * parsed root together with the raw bytes to CheckModelId, since the fingerprint is taken over the
 * bytes.
 */
#include "speech/dorix/memory/model_id.h"

#include <gtest/gtest.h>

#include "speech/dorix/memory/fingerprint.h"
#include "speech/dorix/memory/md5.h"
#include "speech/dorix/memory/record.h"
#include "support/record_builder.h"

namespace dorix {
namespace {

using test::RecordBuilder;

std::string Hex(const uint8_t* digest) {
  std::string text;
  for (size_t i = 0; i < kMd5DigestSize; ++i) {
    // The high half of each byte comes first, as digests are usually written.
    for (const int digit : {digest[i] / 16, digest[i] % 16}) text += "0123456789abcdef"[digit];
  }
  return text;
}

TEST(Md5, MatchesRfc1321WhereverTheInputIsCut) {
  std::string digits;
  for (int i = 0; i < 8; ++i) digits += "1234567890";
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {digits, "57edf4a22be3c955ac49da2e2107b67a"},
      // Not the RFC's: the shortest input whose padding needs another block.
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
  };
  for (const auto& [text, digest] : cases) {
    const test::Bytes bytes(text.begin(), text.end());
    // Two updates split the input at every position, both ends included, so a partly filled block
    // must carry over from one call to the next.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      Md5Context context;
      Md5Init(&context);
      Md5Update(&context, bytes.data(), cut);
      Md5Update(&context, bytes.data() + cut, bytes.size() - cut);
      EXPECT_EQ(Hex(Md5Final(&context)), digest) << text << " cut at " << cut;
    }
  }
}

TEST(Fingerprint, CoversAllButItsOwnPlace) {
  const uint8_t file[3 + kFingerprintSize] = "abc, and anything at all";
  char text[kFingerprintSize] = "untouched";
  EXPECT_FALSE(ComputeDataFingerprint(file, kFingerprintSize - 1, text));
  // 16 bytes encode to 22 characters without padding. The terminator needs one more place, so room
  // for 22 is refused and the text stays as it was.
  EXPECT_EQ(WebSafeBase64Encode(file, 16, text, 22), -1);
  EXPECT_STREQ(text, "untouched");
  EXPECT_TRUE(ComputeDataFingerprint(file, sizeof(file), text));
  // This is the MD5 of "abc" in web-safe Base64: the last kFingerprintSize bytes of the file are
  // left out, and three remain.
  EXPECT_STREQ(text, "kAFQmDzST7DWlj99KOF_cg");
}

struct Root : ModelIdTrailer {
  uint8_t content = 0;
};
constexpr auto kRootFields =
    RootRecord<Root>("Root", 0x1234, 5, Required(1, "content", &Root::content));

std::string Load(const test::Bytes& file, ShortModelId short_id = ShortModelId::kRefused) {
  ByteBuffer cursor = ByteBufferForReading(file.data(), file.size());
  Root root;
  bool ok = false;
  // No arena is needed, because the root lives on the stack and its fields need no allocation.
  if (kRootFields.Read(&cursor, &root, &ok, nullptr) == nullptr) return "unreadable";
  if (!CheckModelId(root, file.data(), file.size(), short_id)) return "refused";
  // A root without an ID passes the check above, so a caller that insists on an ID has to look for
  // the null itself.
  return root.model_id == nullptr ? "no id" : std::string(ModelIdText(root));
}

RecordBuilder NewRoot() { return RecordBuilder::Root(0x1234, 5).U8(1, 9); }

TEST(ModelId, NoChangeToAFingerprintedFileGoesUnnoticed) {
  const test::Bytes file = NewRoot().EncodeWithFingerprint("v1 ");
  // The ID is the prefix followed by the fingerprint. The last byte of the file is the terminator
  // and is not part of the text.
  EXPECT_EQ(Load(file), "v1 " + std::string(file.end() - kFingerprintSize, file.end() - 1));
  EXPECT_EQ(Load(test::WithoutModelId(file)), "no id");
  for (size_t i = 0; i < file.size(); ++i) {
    test::Bytes changed = file;
    // One bit is flipped in each byte in turn, the ID and its length included. A verdict of "no
    // id" would fail here, since it would let a changed file load as one that never had a
    // fingerprint.
    changed[i] ^= 0x40;
    const std::string verdict = Load(changed);
    EXPECT_TRUE(verdict == "refused" || verdict == "unreadable") << i;
    EXPECT_EQ(Load({file.begin(), file.begin() + i}), "unreadable") << i;
  }
}

TEST(ModelId, ShortAndMissingIds) {
  const std::string id(kFingerprintSize - 1, 'x');
  // An ID of kFingerprintSize - 1 characters counts as short, and kUnchecked lets it through. With
  // one character more it is long enough to be compared, and then its x's are refused under either
  // setting.
  EXPECT_EQ(Load(NewRoot().ModelId(id).Encode()), "refused");
  EXPECT_EQ(Load(NewRoot().ModelId(id).Encode(), ShortModelId::kUnchecked), id);
  EXPECT_EQ(Load(NewRoot().ModelId(id + "x").Encode(), ShortModelId::kUnchecked), "refused");
  EXPECT_EQ(Load(NewRoot().Encode()), "no id");
  EXPECT_EQ(Load(NewRoot().U16(kModelIdLengthFieldId, 30).Encode()), "no id");
  // The later length of 5000 goes far beyond the stored ID, but the text must still end where the
  // ID does.
  const RecordBuilder longer = RecordBuilder().U16(kModelIdLengthFieldId, 5000);
  EXPECT_EQ(Load(NewRoot().ModelId(id).Then(longer).Encode(), ShortModelId::kUnchecked), id);
  EXPECT_EQ(Load(NewRoot().Text(kModelIdFieldId, "").ModelId("").Encode()), "unreadable");
}

TEST(ModelId, TheLastLengthAndTheLastIdCount) {
  const std::string id(kFingerprintSize + 7, 'x');
  // The later length of 0 overrides the real one, so the ID counts as missing although its text is
  // in the file.
  const RecordBuilder no_length = RecordBuilder().U16(kModelIdLengthFieldId, 0);
  EXPECT_EQ(Load(NewRoot().ModelId(id).Then(no_length).Encode()), "no id");
  // Only the second id ends the file, and so only it can hold the fingerprint.
  const RecordBuilder again =
      RecordBuilder().Text(kModelIdFieldId, "v2 " + std::string(kFingerprintSize, 0), 16);
  const test::Bytes file = NewRoot().ModelId("").Then(again).EncodeWithFingerprint("v1 ");
  EXPECT_EQ(Load(file), "v2 " + std::string(file.end() - kFingerprintSize, file.end() - 1));
}

}  // namespace
}  // namespace dorix
