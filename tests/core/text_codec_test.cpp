/*
 * Checks how bytes of unknown encoding become Unicode text and go back. Detection takes a string
 * as UTF-8 when it is well formed and as Windows-1252 otherwise, and the round trip then decodes
 * and encodes with the encoding it chose. Failure comes in two shapes: Encode answers with nullopt
 * when the target has no such character, while EncodeUtf8 and IcuLength throw a core::UserError
 * whose German text is compared word for word.
 */
#include "core/text/text_codec.h"

#include <gtest/gtest.h>

#include "core/user_error.h"

namespace {

using core::TextEncoding;

TEST(TextCodecTest, DetectsUtf8AndFallsBackToWindows1252) {
    EXPECT_EQ(core::DetectEncoding("plain"), TextEncoding::Utf8);
    EXPECT_EQ(core::DetectEncoding("M\xC3\xBCller"), TextEncoding::Utf8);
    EXPECT_EQ(core::DetectEncoding("M\xFCller"), TextEncoding::Windows1252);
    EXPECT_EQ(core::DetectEncoding("\xC0\xAF"), TextEncoding::Windows1252);      // overlong
    EXPECT_EQ(core::DetectEncoding("\xED\xA0\x80"), TextEncoding::Windows1252);  // surrogate
}

TEST(TextCodecTest, Windows1252DecodesTheEuroAndUnassignedBytes) {
    // Windows-1252 gives 0x81 no character, so it is expected as U+0081; refusing or replacing it
    // would break the round trip below.
    EXPECT_EQ(core::Decode("\x80\x81\xE4", TextEncoding::Windows1252), u"\u20AC\u0081\u00E4");
}

TEST(TextCodecTest, EveryByteSequenceSurvivesDecodeAndEncode) {
    std::string allBytes;
    for (int byte = 1; byte < 256; ++byte) {
        allBytes.push_back(static_cast<char>(byte));
    }
    // The first text is not UTF-8, since 0x80 follows 0x7F without a lead byte, so it goes through
    // Windows-1252; the second is well-formed UTF-8.
    for (const std::string& bytes :
         {allBytes, std::string("M\xC3\xBCller \xE2\x82\xAC"), std::string("\xFF\xFE")}) {
        const TextEncoding encoding = core::DetectEncoding(bytes);
        EXPECT_EQ(core::Encode(core::Decode(bytes, encoding), encoding), bytes);
    }
}

TEST(TextCodecTest, CharacterOutsideWindows1252CannotBeEncodedThere) {
    EXPECT_EQ(core::Encode(u"\u4E2D", TextEncoding::Windows1252), std::nullopt);
    EXPECT_EQ(core::Encode(u"\u4E2D", TextEncoding::Utf8), "\xE4\xB8\xAD");
}

// Text that UTF-8 cannot hold is an error the user sees, never an empty text that a save
// would write over the file.
TEST(TextCodecTest, AnUnpairedSurrogateFailsWithAGermanMessage) {
    EXPECT_EQ(core::EncodeUtf8(u"a\u00E4\U0001F4E7"), "a\xC3\xA4\xF0\x9F\x93\xA7");
    // The literals are split because a hex escape takes in every hex digit after it: joined,
    // \xDC00b would be one escape. The third text has both halves, but low before high, so they
    // form no pair.
    const std::u16string unpaired[] = {u"a\xD800",
                                       u"\xDC00"
                                       u"b",
                                       u"x\xDC00\xD800y"};
    for (const std::u16string& text : unpaired) {
        try {
            core::EncodeUtf8(text);
            ADD_FAILURE() << "no error for an unpaired surrogate";
        } catch (const core::UserError& error) {
            EXPECT_STREQ(error.what(),
                         "Der Text enthält ein ungültiges Zeichen (ein halbes Surrogatpaar)");
        }
    }
}

TEST(TextCodecTest, Windows1252BytesAreShownAsUtf8) {
    EXPECT_EQ(core::AsUtf8("M\xFC\x80\x81"), "M\xC3\xBC\xE2\x82\xAC\xC2\x81");
    EXPECT_EQ(core::AsUtf8("M\xC3\xBC"), "M\xC3\xBC");
}

// A length of 2 GB or more wrapped to a negative int32_t, which ICU refuses: the text then
// decoded as nothing.
TEST(TextCodecTest, LengthsBeyondIcusRangeAreAnErrorNotAWrap) {
    constexpr std::size_t kLargest = INT32_MAX;
    EXPECT_EQ(core::IcuLength(kLargest), INT32_MAX);
    try {
        core::IcuLength(kLargest + 1);
        ADD_FAILURE() << "no error for a length beyond int32_t";
    } catch (const core::UserError& error) {
        EXPECT_STREQ(error.what(),
                     "Ein Text ist zu lang für die Unicode-Verarbeitung (2 GB oder mehr)");
    }
}

}  // namespace
