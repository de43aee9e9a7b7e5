/*
 * Checks the detection of a text's encoding and the conversion to UTF-16 and back. Detection picks
 * UTF-8 when the bytes are valid as such and Windows-1252 otherwise, and the same encoding must
 * then be used in both directions to get the bytes back.
 */
#include "contacts/text_codec.h"

#include <gtest/gtest.h>

namespace {

using contacts::TextEncoding;

TEST(TextCodecTest, DetectsUtf8AndFallsBackToWindows1252) {
    EXPECT_EQ(contacts::DetectEncoding("plain"), TextEncoding::Utf8);
    EXPECT_EQ(contacts::DetectEncoding("M\xC3\xBCller"), TextEncoding::Utf8);
    EXPECT_EQ(contacts::DetectEncoding("M\xFCller"), TextEncoding::Windows1252);
    EXPECT_EQ(contacts::DetectEncoding("\xC0\xAF"), TextEncoding::Windows1252);      // overlong
    EXPECT_EQ(contacts::DetectEncoding("\xED\xA0\x80"), TextEncoding::Windows1252);  // surrogate
}

TEST(TextCodecTest, Windows1252DecodesTheEuroAndUnassignedBytes) {
    // 81 has no character in Windows-1252 and becomes the code point of the same number, which
    // lets it be encoded again without loss.
    EXPECT_EQ(contacts::Decode("\x80\x81\xE4", TextEncoding::Windows1252), u"\u20AC\u0081\u00E4");
}

TEST(TextCodecTest, EveryByteSequenceSurvivesDecodeAndEncode) {
    std::string allBytes;
    for (int byte = 1; byte < 256; ++byte) {
        allBytes.push_back(static_cast<char>(byte));
    }
    // The first and last samples are invalid as UTF-8 and take the Windows-1252 path; the middle
    // one takes the UTF-8 path.
    for (const std::string& bytes :
         {allBytes, std::string("M\xC3\xBCller \xE2\x82\xAC"), std::string("\xFF\xFE")}) {
        const TextEncoding encoding = contacts::DetectEncoding(bytes);
        EXPECT_EQ(contacts::Encode(contacts::Decode(bytes, encoding), encoding), bytes);
    }
}

TEST(TextCodecTest, CharacterOutsideWindows1252CannotBeEncodedThere) {
    // A character the encoding lacks gives no result at all, not a substitute character.
    EXPECT_EQ(contacts::Encode(u"\u4E2D", TextEncoding::Windows1252), std::nullopt);
    EXPECT_EQ(contacts::Encode(u"\u4E2D", TextEncoding::Utf8), "\xE4\xB8\xAD");
}

}  // namespace
