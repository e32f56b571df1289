// SPDX-License-Identifier: MIT
// The INI layer on a file of 10,000 sections (about 1 MB): the section list against libinih
// parsing the same file, and one key written into it (through a new file, and in place) against
// copying the file and flushing the copy to the disk, in the same run.

#include "inih_peer.h"
#include "ratio.h"

#include <Digbox/inifile/IniFiles.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Digbox;

namespace {

namespace fs = std::filesystem;

// A file like the test bench's, with many configurations.
struct BigFile {
    fs::path folder;
    std::string path;

    BigFile()
    {
        std::string pattern = (fs::temp_directory_path() / "inifile-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = (folder / "test.ini").string();
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            out << "[configuration " << i << "]\r\nIntOnly=0\r\nPositiveOnly=1\r\nVGran=1000\r\nHGran=-1000\r\n"
                << "REM=remark " << i << "\r\n";
        }
    }
    ~BigFile() { fs::remove_all(folder); }
};

const BigFile& bigFile()
{
    static const BigFile file;
    return file;
}

void BM_ReadSections(benchmark::State& state)
{
    const TIniFile ini(bigFile().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadSections());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(bigFile().path)));
}

void BM_InihParse(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(InihSections(bigFile().path));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(bigFile().path)));
}

void BM_WriteKey(benchmark::State& state)
{
    TIniFile ini(bigFile().path);
    int round = 0;
    for (auto _ : state)
        ini.WriteString("configuration 5000", "VGran", std::to_string(++round % 2)); // a real change each time
}

// The same write where the folder takes no new file: the file is rewritten in place, under its
// crash record (kept in a state folder of the benchmark's own). With argument 1 the value's length
// changes each time, so that the half of the file after it moves.
void BM_WriteKeyInPlace(benchmark::State& state)
{
    const bool moving = state.range(0) == 1;
    const fs::path folder = bigFile().folder / "read-only";
    const fs::path records = bigFile().folder / "state";
    fs::create_directories(folder);
    fs::copy_file(bigFile().path, folder / "test.ini", fs::copy_options::overwrite_existing);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    ::setenv("XDG_STATE_HOME", records.c_str(), 1);
    TIniFile ini((folder / "test.ini").string());
    int round = 0;
    for (auto _ : state) {
        const int next = ++round % 2;
        ini.WriteString("configuration 5000", "VGran", moving ? std::string(next == 0 ? 1 : 2, '1') : std::to_string(next));
    }
    fs::permissions(folder, fs::perms::owner_all);
}

// The peer: the file copied and flushed to the disk, as every write of ours is before its rename.
void BM_CopyFile(benchmark::State& state)
{
    const fs::path copy = bigFile().folder / "copy.ini";
    for (auto _ : state) {
        fs::copy_file(bigFile().path, copy, fs::copy_options::overwrite_existing);
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
        ::fdatasync(fd);
        ::close(fd);
    }
}

} // namespace

BENCHMARK(BM_ReadSections);
BENCHMARK(BM_InihParse);
BENCHMARK(BM_WriteKey);
BENCHMARK(BM_WriteKeyInPlace)->Arg(0)->Arg(1);
BENCHMARK(BM_CopyFile);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ReadSections", "BM_InihParse", 1.5},
                                    {"BM_WriteKey", "BM_CopyFile", 3.0},
                                    {"BM_WriteKeyInPlace/0", "BM_CopyFile", 3.0},
                                    {"BM_WriteKeyInPlace/1", "BM_CopyFile", 3.0}});
}
