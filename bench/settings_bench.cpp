// SPDX-License-Identifier: MIT
// QSettings through the INI layer's format against QSettings' own IniFormat: reading the 10,000
// keys of a 1 MB file, and one setValue with sync() on it, against copying the file with
// fdatasync, which is the least a write that never tears and reaches the disk can cost. IniFormat's
// own write (which brings nothing to the disk before it returns) is shown beside for information,
// and so is a write of many changes at once, an array written and removed.

#include "ratio.h"

#include <Digbox/component/IniSettings.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int sections = 100;
constexpr int keysPerSection = 100;

// The file: 100 sections of 100 keys, numbers and texts, with a comment in each section: 1 MB.
QByteArray fileText()
{
    QByteArray text;
    for (int s = 0; s < sections; ++s) {
        text += "; settings of channel " + QByteArray::number(s) + "\n[channel" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < keysPerSection; ++k) {
            text += "key" + QByteArray::number(k) + "=";
            text += k % 2 == 0 ? QByteArray::number(s * 1000 + k * 0.125, 'g', 12)
                               : "the measured value of this quantity, in millimetres";
            text += "\n";
        }
    }
    return text;
}

struct File {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("settings.ini"));
    File()
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(fileText());
    }
    // QSettings reads a file again only when its time or size moved: a new time each round.
    void touch(int round) const
    {
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + round), QFileDevice::FileModificationTime);
    }
};

void readAllKeys(benchmark::State& state, QSettings::Format format)
{
    File file;
    int round = 0;
    for (auto _ : state) {
        file.touch(++round);
        QSettings settings(file.path, format);
        for (int s = 0; s < sections; ++s) {
            const QString section = QStringLiteral("channel%1/key").arg(s);
            for (int k = 0; k < keysPerSection; ++k)
                benchmark::DoNotOptimize(settings.value(section + QString::number(k)));
        }
    }
}

void BM_SettingsReadIniFormat(benchmark::State& state)
{
    readAllKeys(state, QSettings::IniFormat);
}

void BM_SettingsReadDigboxFormat(benchmark::State& state)
{
    readAllKeys(state, Digbox::iniSettingsFormat());
}

void writeOneKey(benchmark::State& state, QSettings::Format format)
{
    File file;
    QSettings settings(file.path, format);
    settings.value(QStringLiteral("channel0/key0")); // read once, as a program has
    int round = 0;
    for (auto _ : state) {
        settings.setValue(QStringLiteral("channel50/key50"), ++round);
        settings.sync();
    }
    if (settings.status() != QSettings::NoError)
        state.SkipWithError("the write failed");
}

void BM_SettingsWriteIniFormat(benchmark::State& state)
{
    writeOneKey(state, QSettings::IniFormat);
}

void BM_SettingsWriteDigboxFormat(benchmark::State& state)
{
    writeOneKey(state, Digbox::iniSettingsFormat());
}

// An array of a thousand entries written in one sync, then removed in the next: two thousand
// changes of one new section each time, on the 1 MB file.
void writeArray(benchmark::State& state, QSettings::Format format)
{
    File file;
    QSettings settings(file.path, format);
    settings.value(QStringLiteral("channel0/key0"));
    for (auto _ : state) {
        settings.beginWriteArray(QStringLiteral("points"));
        for (int i = 0; i < 1000; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("x"), i * 0.5);
            settings.setValue(QStringLiteral("label"), QStringLiteral("point"));
        }
        settings.endArray();
        settings.sync();
        settings.remove(QStringLiteral("points"));
        settings.sync();
    }
    if (settings.status() != QSettings::NoError)
        state.SkipWithError("the write failed");
}

void BM_SettingsArrayIniFormat(benchmark::State& state)
{
    writeArray(state, QSettings::IniFormat);
}

void BM_SettingsArrayDigboxFormat(benchmark::State& state)
{
    writeArray(state, Digbox::iniSettingsFormat());
}

// The floor: the file read, written whole to a new file, brought to the disk and renamed over.
void BM_FileCopyWithFdatasync(benchmark::State& state)
{
    File file;
    const std::string path = file.path.toStdString();
    const std::string temporary = path + ".new";
    std::string bytes(fileText().size(), '\0');
    for (auto _ : state) {
        const int in = ::open(path.c_str(), O_RDONLY);
        const ssize_t got = ::read(in, bytes.data(), bytes.size());
        ::close(in);
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(out, bytes.data(), static_cast<std::size_t>(got)));
        ::fdatasync(out);
        ::close(out);
        std::rename(temporary.c_str(), path.c_str());
    }
}

} // namespace

BENCHMARK(BM_SettingsReadIniFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsReadDigboxFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsWriteIniFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsWriteDigboxFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsArrayIniFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsArrayDigboxFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileCopyWithFdatasync)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SettingsReadDigboxFormat", "BM_SettingsReadIniFormat", 1.5},
                                    {"BM_SettingsWriteDigboxFormat", "BM_FileCopyWithFdatasync", 3.0},
                                    // for information: IniFormat's write brings nothing to the disk
                                    {"BM_SettingsWriteDigboxFormat", "BM_SettingsWriteIniFormat", 1000.0},
                                    // for information: many changes in one write
                                    {"BM_SettingsArrayDigboxFormat", "BM_SettingsArrayIniFormat", 1000.0}});
}
