// The digest a history record keeps of an image or a dump.
#include "history/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The inputs cover an empty message and a single block. They also cover a 56-byte message, whose
// padding and 8-byte length spill into a second 64-byte block, and a million bytes spanning many
// blocks.
TEST(Sha256, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes(c.input.begin(), c.input.end());
        // The failure message gives the input's size, not the million-byte text.
        EXPECT_EQ(Sha256Hex(bytes), c.digest) << c.input.size() << " bytes";
    }
}

} // namespace
