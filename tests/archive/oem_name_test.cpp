#include "platform/archive/oem_name.h"

#include <gtest/gtest.h>

#include "tests/support/param_name.h"

namespace vexa::archive {
namespace {

struct NameCase {
    const char* name;
    const char* utf8;
    std::string stored;
    bool utf8Flag;
};

class EntryNameEncoding : public testing::TestWithParam<NameCase> {};

TEST_P(EntryNameEncoding, UsesOemWhereEveryCharacterFits) {
    const NameCase& c = GetParam();
    const EntryName name = toEntryName(c.utf8);
    EXPECT_EQ(name.bytes, c.stored);
    EXPECT_EQ(name.utf8, c.utf8Flag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryNameEncoding,
    testing::Values(NameCase{"ascii", "Contacts.DB", "Contacts.DB", false},
                    NameCase{"umlauts",
                             "Gr\xC3\xBC\xC3\x9F"
                             "e.db",
                             "Gr\x81\xE1"
                             "e.db",
                             false},
                    NameCase{"box drawing and nbsp", "rb\xE2\x95\xAC\xC2\xA0.x", "rb\xCE\xFF.x",
                             false},
                    NameCase{"euro sign", "rb\xE2\x82\xAC.db", "rb\xE2\x82\xAC.db", true},
                    NameCase{"cjk", "rb\xE6\x97\xA5.db", "rb\xE6\x97\xA5.db", true},
                    NameCase{"not utf8", "rb\xFF\xFE.db", "rb\xFF\xFE.db", false},
                    NameCase{"overlong utf8", "rb\xC0\xAF.db", "rb\xC0\xAF.db", false},
                    NameCase{"cut utf8", "rb\xC3", "rb\xC3", false}),
    test::CaseName());

}  // namespace
}  // namespace vexa::archive
