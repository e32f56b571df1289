// SPDX-License-Identifier: MIT
// Runs a fuzz target without libFuzzer: over the files of the corpus folders named on the
// command line, then over texts made at random (--generate N number|ini), so that the test suite
// exercises every target in every build.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// The file's bytes; a file that cannot be opened ends the replay, which would otherwise pass on
// nothing.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        std::exit(1);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Texts made of the characters of numbers, or of INI files, with runs of one character now and
// then so that long digit strings, exponents and lines come up.
std::string generate(std::mt19937_64& random, std::string_view alphabet)
{
    std::string text(1, static_cast<char>(random() & 0xFF));
    const std::size_t length = random() % 40;
    while (text.size() <= length) {
        const char c = alphabet[random() % alphabet.size()];
        const std::size_t run = random() % 16 == 0 ? random() % 400 : 1;
        text.append(run, c);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--generate" && i + 2 < argc) {
            const unsigned long n = std::stoul(argv[++i]);
            const std::string_view kind = argv[++i];
            static constexpr char iniCharacters[] = "[]=;\r\n\r\n\"'  \t\x1A\0abcSK=1\xD0\xA2\xC0@lines:\\n";
            static constexpr char numberCharacters[] = "0123456789012345678900000099999,.,.Ee+-  $xXaFf";
            const std::string_view alphabet = kind == "ini"
                                                  ? std::string_view(iniCharacters, sizeof iniCharacters - 1)
                                                  : std::string_view(numberCharacters, sizeof numberCharacters - 1);
            std::mt19937_64 random(20261215);
            for (unsigned long k = 0; k < n; ++k, ++count)
                run(generate(random, alphabet));
            continue;
        }
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                files.push_back(entry.path());
        } else {
            files.emplace_back(arg);
        }
        if (files.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", argv[i]);
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            run(readFile(file));
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return count == 0 ? 1 : 0;
}
