// Runs a fuzz target over its seed corpus (tests/fuzz/corpus/<target>/), so every saved input,
// including each past finding, is checked by the ordinary test run.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(FuzzReplay, SeedCorpusRunsClean) {
    const char* sourceDir = std::getenv("QUORVANE_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const auto corpus = std::filesystem::path(sourceDir) / "tests/fuzz/corpus" / QUORVANE_FUZZ_CORPUS;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "the corpus is empty";
}

}  // namespace
