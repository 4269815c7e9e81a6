/*
 * Tests the zlib and bzip2 buffer-decompression glue and its error-check wrappers, using data
 * compressed here by calling the libraries directly. The global operator new is replaced so that
 * tests can record the largest single request and refuse requests above a threshold. This lets
 * them check that output never grows past its limit and that running out of memory shows up as
 * std::bad_alloc rather than as a data error. Both counters are shared by every allocation in the
 * process, so a test that lowers RefusedAbove must restore it to SIZE_MAX.
 */
#include "zip/zabzip2.h"
#include "zip/zazlib.h"

#include "zatesthelp.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// The largest block taken with operator new since the last reset: how far an
// output buffer grew.
static std::size_t LargestAllocation = 0;
// Larger blocks than this are refused, as when memory runs out.
static std::size_t RefusedAbove = SIZE_MAX;

// Every allocation passes through here, including those made by gtest and std::string, so tests
// reset LargestAllocation just before the call they measure.
void* operator new(std::size_t n)
{
    LargestAllocation = std::max(LargestAllocation, n);
    if (n > RefusedAbove)
        throw std::bad_alloc();
    // A zero-byte request becomes a one-byte malloc, because malloc(0) may return null and that
    // would be mistaken for failure.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both deletes must use free, because memory now comes from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string ZlibCompress(const std::string& data)
{
    // compressBound gives the worst-case size, and compress2 writes the real length back into len
    // for the resize that follows.
    uLongf len = compressBound(static_cast<uLong>(data.size()));
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 6);
    out.resize(len);
    return out;
}

std::string Bz2Compress(const std::string& data)
{
    // bzip2's worst case is the input plus 1% plus 600 bytes, so 300000 bytes reserve 303600; the
    // arguments after the input length are block size 9, verbosity 0 and the default work factor.
    unsigned len = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
    std::string out(len, '\0');
    BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(data.data()), static_cast<unsigned>(data.size()), 9,
                             0, 0);
    out.resize(len);
    return out;
}

TEST(ZAZlibGlue, InflatesWithExactSmallOrNoEstimate)
{
    std::string data = zatest::SampleData(100000);
    std::string z = ZlibCompress(data);
    // The estimate may be exact, far too small or absent; in every case the helper must grow its
    // buffer to the full 100000 bytes.
    for (std::size_t estimate : {data.size(), std::size_t(10), std::size_t(0)}) {
        std::string out;
        EXPECT_TRUE(ZlibInflateBuffer(z.data(), z.size(), estimate, SIZE_MAX, out)) << estimate;
        EXPECT_EQ(out, data) << estimate;
    }
}

TEST(ZAZlibGlue, EmptyTruncatedOrCorruptGivesNothing)
{
    std::string data = zatest::SampleData(50000);
    std::string z = ZlibCompress(data);
    std::string out = "junk";
    EXPECT_FALSE(ZlibInflateBuffer(z.data(), 0, 0, SIZE_MAX, out));
    EXPECT_TRUE(out.empty());
    // Half the stream stops mid-data and never reaches its end marker.
    EXPECT_FALSE(ZlibInflateBuffer(z.data(), z.size() / 2, 0, SIZE_MAX, out));
    EXPECT_TRUE(out.empty());
    std::string bad = z;
    bad[bad.size() - 1] ^= 0x55; // Adler-32 trailer
    // The exact size is given as the estimate, so only the checksum can cause this failure.
    EXPECT_FALSE(ZlibInflateBuffer(bad.data(), bad.size(), data.size(), SIZE_MAX, out));
    EXPECT_TRUE(out.empty());
}

TEST(ZAZlibGlue, NegativeResultsRaiseError)
{
    EXPECT_EQ(ZlibCheckDeflate(1), 1);
    EXPECT_EQ(ZlibCheckInflate(0), 0);
    try {
        ZlibCheckDeflate(Z_STREAM_ERROR);
        FAIL();
    } catch (const ECompressionError& e) {
        EXPECT_STREQ(e.what(), "error");
    }
    try {
        ZlibCheckInflate(Z_DATA_ERROR);
        FAIL();
    } catch (const EDecompressionError& e) {
        EXPECT_STREQ(e.what(), "error");
    }
}

TEST(ZABZip2Glue, DecompressesWholeStreamWithAnyEstimate)
{
    std::string data = zatest::SampleData(300000);
    std::string b = Bz2Compress(data);
    for (std::size_t estimate : {data.size(), std::size_t(0)}) {
        std::string out;
        BZip2DecompressBuffer(b.data(), b.size(), estimate, SIZE_MAX, out);
        EXPECT_EQ(out, data);
    }
}

TEST(ZABZip2Glue, CorruptBlockRaisesDataError)
{
    std::string data = zatest::SampleData(20000);
    std::string b = Bz2Compress(data);
    b[b.size() / 2] ^= 0x5A;
    b[b.size() / 2 + 1] ^= 0x3C;
    std::string out;
    try {
        BZip2DecompressBuffer(b.data(), b.size(), data.size(), SIZE_MAX, out);
        FAIL() << "no exception";
    } catch (const EBZDecompressionError& e) {
        // -4 is bzlib's BZ_DATA_ERROR.
        EXPECT_STREQ(e.what(), "error -4");
        EXPECT_TRUE(out.empty());
    }
}

// A few hundred bytes that stand for megabytes of zeros stop at the limit,
// with no more than the limit ever held, whatever the estimate.
TEST(ZACompressionGlue, OutputNeverPassesItsLimit)
{
    // 8 MiB of zeros compresses to a few hundred bytes.
    const std::string zeros(8u << 20, '\0');
    const std::string z = ZlibCompress(zeros), b = Bz2Compress(zeros);
    ASSERT_LT(b.size(), 1000u);
    for (std::size_t estimate : {std::size_t(0), std::size_t(4096), zeros.size()}) {
        std::string out;
        LargestAllocation = 0;
        EXPECT_FALSE(ZlibInflateBuffer(z.data(), z.size(), estimate, 4096, out)) << estimate;
        EXPECT_TRUE(out.empty());
        // A 4096-byte std::string asks for 4097 bytes, one extra for its terminator.
        EXPECT_LE(LargestAllocation, 4097u) << estimate;
        LargestAllocation = 0;
        BZip2DecompressBuffer(b.data(), b.size(), estimate, 4096, out);
        EXPECT_TRUE(out.empty());
        EXPECT_LE(LargestAllocation, 4097u) << estimate;
    }
    // A stream of exactly the limit passes.
    std::string out;
    // The limit is inclusive: 8388608 bytes out with a limit of 8388608 succeeds.
    EXPECT_TRUE(ZlibInflateBuffer(z.data(), z.size(), 0, zeros.size(), out));
    EXPECT_EQ(out.size(), zeros.size());
    BZip2DecompressBuffer(b.data(), b.size(), 0, zeros.size(), out);
    EXPECT_EQ(out.size(), zeros.size());
}

// Memory that runs out is no damage of the data: both say so alike.
TEST(ZACompressionGlue, MemoryRunningOutIsNotTakenForDamage)
{
    const std::string data = zatest::SampleData(100000);
    const std::string z = ZlibCompress(data), b = Bz2Compress(data);
    std::string out;
    // A first buffer sized to the 100000-byte estimate exceeds 50000 and is refused.
    RefusedAbove = 50000;
    EXPECT_THROW(ZlibInflateBuffer(z.data(), z.size(), data.size(), data.size(), out), std::bad_alloc);
    EXPECT_THROW(BZip2DecompressBuffer(b.data(), b.size(), data.size(), data.size(), out), std::bad_alloc);
    RefusedAbove = SIZE_MAX;
}

TEST(ZABZip2Glue, InternalErrorHookRaisesCompressionError)
{
    try {
        // bzlib calls this hook on an internal consistency failure, and the glue turns its code
        // into the message.
        bz_internal_error(1007);
        FAIL() << "no exception";
    } catch (const EBZip2Error& e) {
        EXPECT_STREQ(e.what(), "Compression Error 1007");
    }
}

TEST(ZABZip2Glue, TruncatedStreamEndsWithoutOutput)
{
    std::string data = zatest::SampleData(200000);
    std::string b = Bz2Compress(data);
    std::string out;
    // Cut short: the loop must end (no endless growth) and give nothing.
    BZip2DecompressBuffer(b.data(), b.size() - 10, 0, SIZE_MAX, out);
    EXPECT_TRUE(out.empty());
    // Twenty bytes hold little more than the stream header, so no block can complete.
    BZip2DecompressBuffer(b.data(), 20, 0, SIZE_MAX, out);
    EXPECT_TRUE(out.empty());
}

} // namespace
