// SPDX-License-Identifier: MIT
// Runs the fields' event sequences without libFuzzer, for the test suite: seeded random sequences,
// each seed told when a property or a sanitizer stops the run, so that it can be run again alone.
//   torture_fields [--seeds N] [--first S] [--length BYTES]

#include <QtWidgets/QApplication>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The sanitizers' runtime, where the build has one (the header is there either way).
#if defined(__SANITIZE_ADDRESS__)
#define DIGBOX_HAS_SANITIZER_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIGBOX_HAS_SANITIZER_CALLBACK 1
#endif
#endif
#ifdef DIGBOX_HAS_SANITIZER_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

volatile std::sig_atomic_t runningSeed = -1;

void tellSeed()
{
    std::fprintf(stderr, "field events: stopped at seed %ld (run it alone with --first %ld --seeds 1)\n",
                 static_cast<long>(runningSeed), static_cast<long>(runningSeed));
}

extern "C" void tellSeedOnAbort(int)
{
    tellSeed();
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    long seeds = 20, first = 1;
    std::size_t length = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--seeds")
            seeds = std::stol(argv[i + 1]);
        else if (option == "--first")
            first = std::stol(argv[i + 1]);
        else if (option == "--length")
            length = std::stoul(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv); // gone before the statics of Qt Quick are
    LLVMFuzzerInitialize(&qtArgc, &argv);
#ifdef DIGBOX_HAS_SANITIZER_CALLBACK
    __sanitizer_set_death_callback(tellSeed);
#endif
    std::signal(SIGABRT, tellSeedOnAbort);
    std::vector<std::uint8_t> bytes(length);
    for (long seed = first; seed < first + seeds; ++seed) {
        runningSeed = static_cast<std::sig_atomic_t>(seed);
        std::mt19937_64 random(static_cast<std::uint64_t>(seed));
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("field events: %ld sequences of %zu bytes, seeds %ld to %ld\n", seeds, length, first, first + seeds - 1);
    return 0;
}
