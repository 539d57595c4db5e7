// Arbitrary configuration file contents: reading takes the first four bytes
// and leaves the record's other bytes alone; writing the record back and
// reading it again gives the same four bytes in a file of exactly four.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "check.h"
#include "protocol/config.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::array<std::uint8_t, 4>;

// A directory of this process's own; removed at a normal exit.
const fs::path& Directory() {
    static const fs::path directory = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz_config-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Directory(), ignored);
        });
        return fs::path(pattern);
    }();
    return directory;
}

// The record's bytes as the file holds them: two little-endian words.
Bytes FileBytes(const std::int16_t (&record)[2]) {
    Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(record[i / 2]) >> (8 * (i % 2)));
    }
    return bytes;
}

void Record(std::int16_t (&record)[2], std::uint16_t fill0, std::uint16_t fill1) {
    record[0] = static_cast<std::int16_t>(fill0);
    record[1] = static_cast<std::int16_t>(fill1);
}

std::uint16_t Complement(std::int16_t word) { return static_cast<std::uint16_t>(~static_cast<std::uint16_t>(word)); }

std::string Slurp(const std::string& path) {
    std::string contents;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    char buffer[64];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) contents.append(buffer, n);
    std::fclose(file);
    return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = (Directory() / kConfigFileName).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);

    const std::size_t taken = size < kConfigFileSize ? size : kConfigFileSize;
    // Once over all-zero and once over all-one bits: a byte the file lacks must
    // come out as it went in, bit for bit.
    std::int16_t read[2];
    for (const std::uint16_t fill : {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}}) {
        Record(read, fill, fill);
        FUZZ_CHECK(ReadConfigFile(path, read) == static_cast<int>(taken));
        const Bytes bytes = FileBytes(read);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            FUZZ_CHECK(bytes[i] == (i < taken ? data[i] : static_cast<std::uint8_t>(fill)));
        }
    }

    FUZZ_CHECK(WriteConfigFile(path, read));
    const Bytes written = FileBytes(read);
    FUZZ_CHECK(Slurp(path) == std::string(written.begin(), written.end()));
    // The write leaves no temporary file behind.
    FUZZ_CHECK(std::distance(fs::directory_iterator(Directory()), fs::directory_iterator()) == 1);

    std::int16_t again[2];
    Record(again, Complement(read[0]), Complement(read[1]));
    FUZZ_CHECK(ReadConfigFile(path, again) == static_cast<int>(kConfigFileSize));
    FUZZ_CHECK(again[0] == read[0] && again[1] == read[1]);

    FUZZ_CHECK(fs::remove(path));
    FUZZ_CHECK(ReadConfigFile(path, again) == -1);
    FUZZ_CHECK(again[0] == read[0] && again[1] == read[1]);
    return 0;
}
