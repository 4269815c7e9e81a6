// Speed of the archive component against Info-ZIP zip/unzip and against
// zlib's own deflate/inflate, all on the same generated ~200 MB tree of mixed
// text and binary files. Every case reports bytes/s of uncompressed data.
//
//   build/bench/bench_zip [--benchmark_filter=...]
//
// The tree is generated once per run in a temporary folder (deterministic
// content) and removed at the end. Besides wall-clock bytes/s each case
// reports cpu_MB/s: megabytes per second of CPU time of this process and of
// the tools it started, which stays comparable on a busy machine.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interop_support.h"
#include "zip/blockdata.h"
#include "zip/crypto/cipher.h"
#include "zip/zaarchiver.h"
#include "zip/zatradcrypt.h"

namespace {

namespace fs = std::filesystem;
using interop::ByteSource;

struct BenchFile {
    std::string name;  // relative, "/" separators
    std::string data;
};

struct BenchData {
    interop::TempFolder temp;
    fs::path tree;
    std::vector<BenchFile> files;
    int64_t totalBytes = 0;
};

// About 200 MB in ten folders: half text, a third structured binary, the
// rest incompressible; sizes from 4 KB to 4 MB, like a route's objects,
// textures and sounds.
BenchData& Data()
{
    static BenchData* data = [] {
        auto* d = new BenchData;
        d->tree = d->temp / "tree";
        ByteSource src(7);
        const int64_t target = 200ll * 1024 * 1024;
        int n = 0;
        while (d->totalBytes < target) {
            size_t size = 4096u << (src.Next() % 11);  // 4 KB .. 4 MB
            uint64_t kind = src.Next() % 20;
            BenchFile f;
            f.name = "folder" + std::to_string(n % 10) + "/file" + std::to_string(n);
            if (kind < 10) {
                f.name += ".csv";
                f.data = src.Text(size);
            } else if (kind < 17) {
                f.name += ".b3d";
                f.data = src.Pattern(size);
            } else {
                f.name += ".wav";
                f.data = src.Random(size);
            }
            d->totalBytes += static_cast<int64_t>(f.data.size());
            fs::create_directories((d->tree / f.name).parent_path());
            interop::WriteAll(d->tree / f.name, f.data);
            d->files.push_back(std::move(f));
            ++n;
        }
        std::fprintf(stderr, "bench tree: %d files, %lld bytes in %s\n", n,
                     static_cast<long long>(d->totalBytes), d->tree.c_str());
        // The tree and the archives go when the run ends.
        std::atexit([] { delete &Data(); });
        return d;
    }();
    return *data;
}

// CPU seconds used so far by this process (RUSAGE_SELF) or by the children
// it waited for (RUSAGE_CHILDREN).
double CpuOf(int who)
{
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds used so far by this process and its finished children.
double CpuSeconds() { return CpuOf(RUSAGE_SELF) + CpuOf(RUSAGE_CHILDREN); }

void Finish(benchmark::State& state, int64_t archiveBytes, double cpuStart)
{
    double cpu = CpuSeconds() - cpuStart;
    state.SetBytesProcessed(state.iterations() * Data().totalBytes);
    if (cpu > 0) {
        state.counters["cpu_MB/s"] =
            static_cast<double>(state.iterations() * Data().totalBytes) / cpu / (1024.0 * 1024.0);
    }
    if (archiveBytes > 0) {
        state.counters["ratio_%"] = 100.0 * static_cast<double>(archiveBytes) / static_cast<double>(Data().totalBytes);
    }
}

int64_t FileSize(const fs::path& p)
{
    std::error_code ec;
    auto s = fs::file_size(p, ec);
    return ec ? 0 : static_cast<int64_t>(s);
}

// --- the component ---------------------------------------------------------

void CompressWithComponent(const fs::path& archive, int mode)
{
    fs::remove(archive);
    TZipArchiver za;
    za.SetCompressionMode(static_cast<uint8_t>(mode));
    za.FileName = archive.string();
    za.BaseDir = Data().tree.string();
    za.OpenArchive();
    za.AddFiles("*.*", faAnyFile, "");
    za.CloseArchive();
}

void BM_ComponentCompress(benchmark::State& state)
{
    BenchData& d = Data();
    fs::path archive = d.temp / "component.zip";
    double cpu0 = CpuSeconds();
    for (auto _ : state) CompressWithComponent(archive, static_cast<int>(state.range(0)));
    Finish(state, FileSize(archive), cpu0);
}

void BM_ComponentExtract(benchmark::State& state)
{
    BenchData& d = Data();
    fs::path archive = d.temp / "component-extract.zip";
    CompressWithComponent(archive, static_cast<int>(state.range(0)));
    fs::path out = d.temp / "component-out";
    double cpu0 = CpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        TZipArchiver za;
        za.FileName = archive.string();
        za.BaseDir = out.string();
        za.OpenArchive();
        za.ExtractFiles("*.*", faAnyFile, "");
        za.CloseArchive();
    }
    Finish(state, FileSize(archive), cpu0);
    fs::remove_all(out);
}

// --- Info-ZIP --------------------------------------------------------------

void RunOrFail(benchmark::State& state, const std::string& cmd)
{
    if (std::system(cmd.c_str()) != 0) state.SkipWithError(("failed: " + cmd).c_str());
}

void BM_InfoZipCompress(benchmark::State& state)
{
    BenchData& d = Data();
    if (!interop::HaveTool("zip")) {
        state.SkipWithError("zip is not installed");
        return;
    }
    fs::path archive = d.temp / "infozip.zip";
    std::string level = "-" + std::to_string(state.range(0));
    double cpu0 = CpuSeconds();
    for (auto _ : state) {
        fs::remove(archive);
        RunOrFail(state, "cd " + interop::Q(d.tree) + " && zip -qr " + level + " " + interop::Q(archive) + " .");
    }
    Finish(state, FileSize(archive), cpu0);
}

void BM_InfoZipExtract(benchmark::State& state)
{
    BenchData& d = Data();
    if (!interop::HaveTool("zip") || !interop::HaveTool("unzip")) {
        state.SkipWithError("zip or unzip is not installed");
        return;
    }
    fs::path archive = d.temp / "infozip-extract.zip";
    fs::remove(archive);
    RunOrFail(state, "cd " + interop::Q(d.tree) + " && zip -qr -" + std::to_string(state.range(0)) + " " +
                         interop::Q(archive) + " .");
    fs::path out = d.temp / "infozip-out";
    double cpu0 = CpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        RunOrFail(state, "unzip -qo " + interop::Q(archive) + " -d " + interop::Q(out));
    }
    Finish(state, FileSize(archive), cpu0);
    fs::remove_all(out);
}

// --- zlib alone, in memory, file by file ------------------------------------

std::vector<std::string> Deflated(int level)
{
    std::vector<std::string> out;
    for (const BenchFile& f : Data().files) {
        uLongf len = compressBound(static_cast<uLong>(f.data.size()));
        std::string c(len, '\0');
        compress2(reinterpret_cast<Bytef*>(c.data()), &len, reinterpret_cast<const Bytef*>(f.data.data()),
                  static_cast<uLong>(f.data.size()), level);
        c.resize(len);
        out.push_back(std::move(c));
    }
    return out;
}

void BM_ZlibDeflate(benchmark::State& state)
{
    BenchData& d = Data();
    int level = static_cast<int>(state.range(0));
    int64_t packed = 0;
    double cpu0 = CpuSeconds();
    for (auto _ : state) {
        std::vector<std::string> c = Deflated(level);
        packed = 0;
        for (const std::string& s : c) packed += static_cast<int64_t>(s.size());
        benchmark::DoNotOptimize(c.data());
    }
    (void)d;
    Finish(state, packed, cpu0);
}

void BM_ZlibInflate(benchmark::State& state)
{
    BenchData& d = Data();
    std::vector<std::string> packed = Deflated(static_cast<int>(state.range(0)));
    std::string out;
    double cpu0 = CpuSeconds();
    for (auto _ : state) {
        for (size_t i = 0; i < packed.size(); ++i) {
            out.resize(d.files[i].data.size());
            uLongf len = static_cast<uLongf>(out.size());
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                           reinterpret_cast<const Bytef*>(packed[i].data()),
                           static_cast<uLong>(packed[i].size())) != Z_OK) {
                state.SkipWithError("inflate failed");
                return;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    Finish(state, 0, cpu0);
}

// Inflate plus the CRC-32 every ZIP reader computes: the floor for extraction
// without the file writes.
void BM_ZlibInflateCrc(benchmark::State& state)
{
    BenchData& d = Data();
    std::vector<std::string> packed = Deflated(static_cast<int>(state.range(0)));
    std::string out;
    double cpu0 = CpuSeconds();
    for (auto _ : state) {
        for (size_t i = 0; i < packed.size(); ++i) {
            out.resize(d.files[i].data.size());
            uLongf len = static_cast<uLongf>(out.size());
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                           reinterpret_cast<const Bytef*>(packed[i].data()),
                           static_cast<uLong>(packed[i].size())) != Z_OK) {
                state.SkipWithError("inflate failed");
                return;
            }
            uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(len));
            benchmark::DoNotOptimize(crc);
        }
    }
    Finish(state, 0, cpu0);
}

// count files of the given content in folders folders below tree.
void WriteSmallFiles(const fs::path& tree, int count, const std::string& content, int folders = 120)
{
    for (int i = 0; i < count; ++i) {
        const fs::path f = tree / ("d" + std::to_string(i % folders)) / ("f" + std::to_string(i) + ".txt");
        if (i < folders)
            fs::create_directories(f.parent_path());
        interop::WriteAll(f, content);
    }
}

// The work of a many-small-files run beside a peer tool: state.range(0)
// files of twenty bytes each in 120 folders below tree. False, the run
// skipped, when the tool is not installed.
bool SmallFilesBeside(benchmark::State& state, const std::string& tool, const fs::path& tree)
{
    if (!interop::HaveTool(tool)) {
        state.SkipWithError((tool + " is not installed").c_str());
        return false;
    }
    WriteSmallFiles(tree, static_cast<int>(state.range(0)), "twenty bytes of text");
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs ours and a peer tool in turn on the same work, who goes first
// changing by round, five rounds counted after one that is not. Each run
// writes a new target (a folder or archive named after the side and the run,
// with suffix, below temp); the side's target before it is removed and the
// disk has taken all of that before the run is timed, so no run pays for
// another's files being written out or dropped from the caches. Counters:
// the medians per item, their ratio ratio_to_<peer> (wall time; the goal is
// at or below 1), and cpu_ratio_to_<peer>, the same for the CPU time of the
// runs.
void RunInTurns(benchmark::State& state, int items, const std::string& peerName, const fs::path& temp,
                const std::string& suffix, const std::function<void(const fs::path&)>& ours,
                const std::function<void(const fs::path&)>& peer)
{
    std::vector<double> wall[2], cpu[2];
    fs::path last[2];
    int run = 0;
    auto timed = [&](int side) {
        std::error_code ec;
        fs::remove_all(last[side], ec);
        last[side] = temp / ((side == 0 ? "ours" : peerName) + std::to_string(run) + suffix);
        ::sync();
        const int who = side == 0 ? RUSAGE_SELF : RUSAGE_CHILDREN;
        const double cpu0 = CpuOf(who);
        const auto start = std::chrono::steady_clock::now();
        (side == 0 ? ours : peer)(last[side]);
        wall[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu[side].push_back(CpuOf(who) - cpu0);
    };
    for (auto _ : state) {
        for (int round = 0; round <= 5; ++round, ++run) {
            timed(round % 2);
            timed(1 - round % 2);
            if (round == 0)
                for (auto* v : {&wall[0], &wall[1], &cpu[0], &cpu[1]})
                    v->clear();
        }
    }
    state.counters["us_per_file"] = Median(wall[0]) * 1e6 / items;
    state.counters[peerName + "_us_per_file"] = Median(wall[1]) * 1e6 / items;
    state.counters["ratio_to_" + peerName] = Median(wall[0]) / Median(wall[1]);
    state.counters["cpu_ratio_to_" + peerName] = Median(cpu[0]) / Median(cpu[1]);
}

// Adding many small files (20 bytes each in 120 folders, folders included)
// beside Info-ZIP's "zip -r" at the same level, each run into a new archive.
void BM_ComponentAddManySmallFiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string level = std::to_string(state.range(1));
    interop::TempFolder temp;
    const fs::path tree = temp / "many";
    if (!SmallFilesBeside(state, "zip", tree))
        return;
    RunInTurns(
        state, count, "zip", temp.path(), ".zip",
        [&](const fs::path& archive) {
            TZipArchiver za;
            za.SetCompressionMode(static_cast<int>(state.range(1)));
            za.FileName = archive.string();
            za.BaseDir = tree.string();
            za.OpenArchive();
            za.AddFiles("*.*", faAnyFile, "");
            if (za.Count() != count + 120)
                state.SkipWithError("not every file was added");
            za.CloseArchive();
        },
        [&](const fs::path& archive) {
            const std::string cmd = "cd " + interop::Q(tree) + " && zip -qr -" + level + " " + interop::Q(archive) + " .";
            if (std::system(cmd.c_str()) != 0)
                state.SkipWithError("zip failed");
        });
}

// Extracting many small files: 20 bytes each in 120 folders, the worst case
// for the cost per file. Ours (opened read-only, as the installer does) and
// "unzip" extract the same archive, each run into a new folder. The file
// system is that of the temporary folder: TMPDIR=/some/tmpfs measures on a
// tmpfs.
void BM_ComponentExtractManySmallFiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    interop::TempFolder temp;
    const fs::path tree = temp / "small";
    if (!SmallFilesBeside(state, "unzip", tree))
        return;
    const fs::path archive = temp / "small.zip";
    {
        TZipArchiver za;
        za.FileName = archive.string();
        za.BaseDir = tree.string();
        za.OpenArchive();
        za.AddFiles("*.*", faAnyFile & ~faDirectory, "");
        za.CloseArchive();
    }
    fs::remove_all(tree);
    RunInTurns(
        state, count, "unzip", temp.path(), "",
        [&](const fs::path& out) {
            fs::create_directories(out);
            TZipArchiver za;
            za.FileName = archive.string();
            za.BaseDir = out.string();
            za.OpenArchiveWithMode(fmOpenRead | fmShareDenyNone);
            za.ExtractFiles("*.*", faAnyFile, "");
            za.CloseArchive();
        },
        [&](const fs::path& out) {
            if (interop::Shell("unzip -qo " + interop::Q(archive) + " -d " + interop::Q(out)).code != 0)
                state.SkipWithError("unzip failed");
        });
}

// An archive of count encrypted items of the engine's own block format (one
// enciphered block of 2 KB each, all under one password), the way an
// archive of that format comes: the test of all of them, with the password
// right from the start.
void BM_ComponentTestEncryptedBlockItems(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string password = "Gleis 7";
    ByteSource src(11);
    std::string zip, dir;
    for (int i = 0; i < count; ++i) {
        const std::string data = src.Text(2048), name = "item" + std::to_string(i) + ".csv";
        std::string item(BlockHeaderSize, '\0'), check = src.Random(16), block = data;
        auto* h = reinterpret_cast<unsigned char*>(item.data());
        ZAPut32(h, uint32_t(data.size()));
        ZAPut32(h + 8, uint32_t(data.size()));
        ZAPut32(h + 16, 1);
        ZAPut32(h + 24, ZACrc32(0, check.data(), check.size()));
        EncipherItemBuffer(0, password, check.data(), 16);
        EncipherItemBuffer(0, password, block.data(), int32_t(block.size()));
        item.replace(28, 16, check);
        item += std::string("\0\0\0\0", 4) + block;
        ZAPut32(reinterpret_cast<unsigned char*>(item.data()) + BlockHeaderSize, uint32_t(block.size()));
        TZACentralHeader c;
        c.Signature = ZACentralHeaderSig;
        c.VersionMadeBy = c.VersionNeeded = 20;
        c.Flags = 1;
        c.Method = 99;
        c.DosDate = 0x5B21;
        c.Crc32 = ZACrc32(0, data.data(), data.size());
        c.CompressedSize = uint32_t(item.size());
        c.UncompressedSize = uint32_t(data.size());
        c.NameLength = uint16_t(name.size());
        c.ExternalAttributes = faArchive;
        c.LocalHeaderOffset = uint32_t(zip.size());
        unsigned char ch[ZACentralHeaderSize], local[ZALocalHeaderSize] = {};
        c.Store(ch);
        ZAPut32(local, ZALocalHeaderSig);
        std::memcpy(local + 4, ch + 6, 24); // version needed to name length
        zip += std::string(reinterpret_cast<char*>(local), ZALocalHeaderSize) + name + item;
        dir += std::string(reinterpret_cast<char*>(ch), ZACentralHeaderSize) + name;
    }
    TZAEndRecord end;
    end.EntriesThisDisk = end.TotalEntries = uint16_t(count);
    end.DirectorySize = uint32_t(dir.size());
    end.DirectoryOffset = uint32_t(zip.size());
    unsigned char er[ZAEndRecordSize];
    end.Store(er);
    interop::TempFolder temp;
    const fs::path archive = temp / "blocks.zip";
    interop::WriteAll(archive, zip + dir + std::string(reinterpret_cast<char*>(er), ZAEndRecordSize));
    for (auto _ : state) {
        TZipArchiver za;
        za.FileName = archive.string();
        za.Password = password;
        za.OpenArchiveWithMode(fmOpenRead | fmShareDenyNone);
        za.TestFiles("*.*", faAnyFile, "");
        za.CloseArchive();
    }
    state.counters["items"] = count;
}

BENCHMARK(BM_ComponentTestEncryptedBlockItems)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ComponentExtractManySmallFiles)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ComponentAddManySmallFiles)->Args({10000, 6})->Args({60000, 1})->Args({60000, 6})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ComponentCompress)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InfoZipCompress)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZlibDeflate)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ComponentExtract)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InfoZipExtract)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZlibInflate)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZlibInflateCrc)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
