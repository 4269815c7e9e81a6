#include "editor/jpegreader.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr std::size_t ReadChunk = 1 << 20;
constexpr std::size_t SourceChunk = 64 * 1024;
// Tables and frame of a picture are a few kilobytes; more is no picture of
// ours to take.
constexpr std::size_t MaxHeader = 1 << 20;
constexpr int StartOfImage = 0xD8;
constexpr int StartOfScan = 0xDA;

// What the decoder may hold of a whole picture: the coefficients of an 8000
// pixel square colour picture in the usual sampling (4:2:0, 192 MB), a
// 32 km square at the new picture's 250 pixels per km, or of a grey one
// 11,500 pixels a side.
constexpr std::int64_t HoldLimit = std::int64_t{256} << 20;

using TFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

TFile OpenFile(const QString& file)
{
    return TFile(std::fopen(QFile::encodeName(file).constData(), "rb"), &std::fclose);
}

// The file read forwards in chunks, with its offset.
class TByteReader {
public:
    explicit TByteReader(std::FILE* file) : FFile(file), FBuffer(ReadChunk) {}
    int Get()
    {
        if (FAt == FEnd && !Fill())
            return -1;
        return FBuffer[FAt++];
    }
    bool Read(std::string& bytes, std::size_t count)
    {
        bytes.clear();
        while (bytes.size() < count) {
            if (FAt == FEnd && !Fill())
                return false;
            const std::size_t take = std::min(count - bytes.size(), FEnd - FAt);
            bytes.append(reinterpret_cast<const char*>(FBuffer.data() + FAt), take);
            FAt += take;
        }
        return true;
    }
    bool Skip(std::size_t count)
    {
        while (count > 0) {
            if (FAt == FEnd && !Fill())
                return false;
            const std::size_t take = std::min(count, FEnd - FAt);
            FAt += take;
            count -= take;
        }
        return true;
    }
    // Moves to the next 0xFF byte and takes it; false at the end.
    bool NextMarkerByte()
    {
        for (;;) {
            const void* found = std::memchr(FBuffer.data() + FAt, 0xFF, FEnd - FAt);
            if (found) {
                FAt = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - FBuffer.data()) + 1;
                return true;
            }
            FAt = FEnd;
            if (!Fill())
                return false;
        }
    }
    std::int64_t Offset() const { return FStart + static_cast<std::int64_t>(FAt); }

private:
    bool Fill()
    {
        FStart += static_cast<std::int64_t>(FEnd);
        FAt = 0;
        FEnd = std::fread(FBuffer.data(), 1, FBuffer.size(), FFile);
        return FEnd > 0;
    }
    std::FILE* FFile;
    std::vector<unsigned char> FBuffer;
    std::size_t FAt = 0;
    std::size_t FEnd = 0;
    std::int64_t FStart = 0;
};

int Word(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

int Byte(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

// Which coefficients of which colour the scans so far have given in full:
// a file without its end marker has all its data only where they cover
// the whole picture.
class TScanCover {
public:
    void Frame(const std::string& body, bool progressive)
    {
        FProgressive = progressive;
        const auto count = static_cast<std::size_t>(Byte(body, 5));
        for (std::size_t at = 6; at + 2 < body.size() && FIds.size() < count; at += 3)
            FIds.push_back(Byte(body, at));
        FDone.assign(FIds.size(), 0);
    }
    void Scan(const std::string& body)
    {
        const std::size_t count = body.empty() ? 0 : static_cast<std::size_t>(Byte(body, 0));
        if (body.size() < 4 + 2 * count)
            return;
        const int first = Byte(body, 1 + 2 * count);
        const int last = std::min(63, Byte(body, 2 + 2 * count));
        // A progressive scan gives its coefficients in full at its last
        // bit (0); a sequential one gives all of them.
        if (FProgressive && ((Byte(body, 3 + 2 * count) & 15) != 0 || first > last))
            return;
        const std::uint64_t band =
            FProgressive ? (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first) : ~std::uint64_t{0};
        for (std::size_t c = 0; c < count; ++c) {
            const auto id = std::find(FIds.begin(), FIds.end(), Byte(body, 1 + 2 * c));
            if (id != FIds.end())
                FDone[static_cast<std::size_t>(id - FIds.begin())] |= band;
        }
    }
    bool Whole() const
    {
        return !FDone.empty() &&
               std::all_of(FDone.begin(), FDone.end(), [](std::uint64_t d) { return d == ~std::uint64_t{0}; });
    }

private:
    bool FProgressive = false;
    std::vector<int> FIds;
    std::vector<std::uint64_t> FDone;
};

// Errors jump back to the decoding; warnings of missing or damaged data mark
// the part as damaged, the others are of no interest.
struct TErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
    bool Damaged = false;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_MUST_RESYNC ||
                      code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE))
        reinterpret_cast<TErrorManager*>(info->err)->Damaged = true;
}

// The decoder's input: the header, then the file from an offset, restart
// markers renumbered as if the data began there; an end marker where the
// file ends.
struct TSource {
    jpeg_source_mgr Public;
    std::FILE* File;
    const std::string* Header;
    bool HeaderGiven;
    int Shift;
    bool AfterFF;
    bool Ended;
    std::vector<JOCTET> Buffer;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* s = reinterpret_cast<TSource*>(info->src);
    if (!s->HeaderGiven && !s->Header->empty()) {
        s->HeaderGiven = true;
        s->Public.next_input_byte = reinterpret_cast<const JOCTET*>(s->Header->data());
        s->Public.bytes_in_buffer = s->Header->size();
        return TRUE;
    }
    s->HeaderGiven = true;
    std::size_t got = std::fread(s->Buffer.data(), 1, s->Buffer.size(), s->File);
    if (got == 0) {
        // Where data is missing before it, the decoder warns of the marker
        // amid its data.
        s->Ended = true;
        s->Buffer[0] = 0xFF;
        s->Buffer[1] = JPEG_EOI;
        got = 2;
    } else if (s->Shift != 0) {
        for (std::size_t i = 0; i < got; ++i) {
            JOCTET& b = s->Buffer[i];
            if (s->AfterFF && b >= JPEG_RST0 && b <= JPEG_RST0 + 7)
                b = static_cast<JOCTET>(JPEG_RST0 + ((b - JPEG_RST0 - s->Shift) & 7));
            s->AfterFF = b == 0xFF;
        }
    }
    s->Public.next_input_byte = s->Buffer.data();
    s->Public.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    auto* s = reinterpret_cast<TSource*>(info->src);
    while (count > static_cast<long>(s->Public.bytes_in_buffer)) {
        count -= static_cast<long>(s->Public.bytes_in_buffer);
        FillInputBuffer(info);
    }
    if (count > 0) {
        s->Public.next_input_byte += count;
        s->Public.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

// One decoding, everything in it outliving the jump back from an error.
struct TDecoding {
    jpeg_decompress_struct Info{};
    TErrorManager Errors{};
    TSource Source{};
    std::string Header;
    std::vector<JSAMPLE> Line;
    QImage Image;
};

// Whether cropped lines come out as the whole lines have them. The
// decoder's cropping gives a colour that it decodes at a finer scale than
// the picture (to spare upsampling, as it does with 2x4 and 4x2 sampling at
// 1:2 and 1:4) the width of the picture's scale; where that colour is still
// upsampled, its lines come out striped.
bool CropKeepsColours(const jpeg_decompress_struct& info)
{
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& colour = info.comp_info[c];
#if JPEG_LIB_VERSION >= 70
        const int h = colour.DCT_h_scaled_size;
        const int v = colour.DCT_v_scaled_size;
        const int commonH = info.min_DCT_h_scaled_size;
        const int commonV = info.min_DCT_v_scaled_size;
#else
        const int h = colour.DCT_scaled_size;
        const int v = h;
        const int commonH = info.min_DCT_scaled_size;
        const int commonV = commonH;
#endif
        const bool finer = h != commonH || v != commonV;
        const bool upsampled = colour.h_samp_factor * h != info.max_h_samp_factor * commonH ||
                               colour.v_samp_factor * v != info.max_v_samp_factor * commonV;
        if (finer && upsampled)
            return false;
    }
    return true;
}

// Decodes area of the picture whose first line of pixels (at 1:1) is
// firstLine.
void DecodeLines(TDecoding& d, int divisor, const QRect& area, int firstLine)
{
    jpeg_create_decompress(&d.Info);
    // A progressive picture's coefficients are all that the decoder holds
    // of the whole picture; it stops rather than take more than granted
    // (Open refuses such pictures before, this is a second guard).
    d.Info.mem->max_memory_to_use = static_cast<long>(HoldLimit + (HoldLimit >> 3));
    d.Info.src = &d.Source.Public;
    jpeg_read_header(&d.Info, TRUE);
    d.Info.scale_num = 1;
    d.Info.scale_denom = static_cast<unsigned>(divisor);
    const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
    d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&d.Info);
    const int top = area.top() - firstLine / divisor;
    if (top < 0 || area.left() < 0 || top + area.height() > static_cast<int>(d.Info.output_height) ||
        area.left() + area.width() > static_cast<int>(d.Info.output_width))
        std::longjmp(d.Errors.Jump, 1);
    // A column more on each side, where there is one: the decoder smooths
    // the colours of a column with its neighbours, and takes the first and
    // last column it decodes for the picture's edges.
    JDIMENSION x = static_cast<JDIMENSION>(std::max(0, area.left() - 1));
    JDIMENSION width =
        std::min(static_cast<JDIMENSION>(area.left() + area.width() + 1), d.Info.output_width) - x;
    if (width < d.Info.output_width && CropKeepsColours(d.Info)) {
        jpeg_crop_scanline(&d.Info, &x, &width);
    } else {
        x = 0;
        width = d.Info.output_width;
    }
    if (top > 0)
        jpeg_skip_scanlines(&d.Info, static_cast<JDIMENSION>(top));
    d.Line.resize(static_cast<std::size_t>(width) * 4);
    d.Image = QImage(area.size(), QImage::Format_RGB32);
    const std::size_t from = (static_cast<std::size_t>(area.left()) - x) * 4;
    for (int y = 0; y < area.height(); ++y) {
        JSAMPROW line = d.Line.data();
        if (jpeg_read_scanlines(&d.Info, &line, 1) != 1)
            std::longjmp(d.Errors.Jump, 1);
        uchar* out = d.Image.scanLine(y);
        const JSAMPLE* in = d.Line.data() + from;
        if (!cmyk) {
            std::memcpy(out, in, static_cast<std::size_t>(area.width()) * 4);
            continue;
        }
        // Adobe's programs, which mark their pictures, hold CMYK inverted;
        // others hold it as it is.
        auto* rgb = reinterpret_cast<QRgb*>(out);
        if (d.Info.saw_Adobe_marker) {
            for (int i = 0; i < area.width(); ++i, in += 4)
                rgb[i] = qRgb(in[0] * in[3] / 255, in[1] * in[3] / 255, in[2] * in[3] / 255);
        } else {
            for (int i = 0; i < area.width(); ++i, in += 4)
                rgb[i] = qRgb((255 - in[0]) * (255 - in[3]) / 255, (255 - in[1]) * (255 - in[3]) / 255,
                              (255 - in[2]) * (255 - in[3]) / 255);
        }
    }
}

// A file that had its end marker when it was opened and ends before it now
// has been cut since.
bool DecodeOrFail(TDecoding& d, int divisor, const QRect& area, int firstLine, bool hasEnd)
{
    if (setjmp(d.Errors.Jump))
        return false;
    DecodeLines(d, divisor, area, firstLine);
    return !d.Errors.Damaged && !(d.Source.Ended && hasEnd);
}

// The coefficients a decoder holds for a picture of several scans: 64
// of 2 bytes per block of each colour, in whole lines and columns of its
// sampling.
std::int64_t HeldBytes(QSize size, const std::vector<std::pair<int, int>>& sampling, int maxH, int maxV)
{
    std::int64_t bytes = 0;
    for (const auto& [h, v] : sampling) {
        const std::int64_t columns = (static_cast<std::int64_t>(size.width()) * h + 8 * maxH - 1) / (8 * maxH);
        const std::int64_t lines = (static_cast<std::int64_t>(size.height()) * v + 8 * maxV - 1) / (8 * maxV);
        bytes += (columns + h - 1) / h * h * ((lines + v - 1) / v * v) * 128;
    }
    return bytes;
}

} // namespace

bool TJpegParts::Open(const QString& file)
{
    *this = TJpegParts();
    TFile f = OpenFile(file);
    if (!f)
        return false;
    TByteReader in(f.get());
    if (in.Get() != 0xFF || in.Get() != StartOfImage)
        return false;
    std::string header = "\xFF\xD8";
    bool sequential = false;
    bool progressive = false;
    bool arithmetic = false;
    TScanCover cover;
    std::vector<std::pair<int, int>> sampling;
    int components = 0;
    int maxH = 1;
    int maxV = 1;
    int interval = 0;
    int scanComponents = 0;
    // The segments up to the first scan; tables and frame are kept for the
    // pictures that start at a restart.
    while (scanComponents == 0) {
        // Bytes between segments are passed over, as the decoder does (it
        // only warns of them).
        if (!in.NextMarkerByte())
            return false;
        int marker = in.Get();
        while (marker == 0xFF)
            marker = in.Get();
        if (marker < 0 || marker == JPEG_EOI)
            return false;
        if (marker == 0 || marker == 0x01 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7))
            continue;
        std::string length;
        if (!in.Read(length, 2) || Word(length, 0) < 2)
            return false;
        std::string body;
        if (!in.Read(body, static_cast<std::size_t>(Word(length, 0) - 2)))
            return false;
        // Other applications' data and comments are not needed to decode.
        if ((marker >= JPEG_APP0 + 1 && marker <= JPEG_APP0 + 15 && marker != JPEG_APP0 + 14) ||
            marker == JPEG_COM)
            continue;
        header += '\xFF';
        header += static_cast<char>(marker);
        header += length + body;
        if (header.size() > MaxHeader)
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (body.size() < 6)
                return false;
            sequential = marker == 0xC0 || marker == 0xC1;
            progressive = marker == 0xC2 || marker == 0xCA;
            arithmetic = marker >= 0xC9;
            cover.Frame(body, progressive);
            FHeightAt = header.size() - body.size() + 1;
            FSize = QSize(Word(body, 3), Word(body, 1));
            components = Byte(body, 5);
            for (int c = 0; c < components && 8 + 3 * static_cast<std::size_t>(c) < body.size(); ++c) {
                const int factors = Byte(body, 7 + 3 * static_cast<std::size_t>(c));
                sampling.emplace_back(std::max(1, factors >> 4), std::max(1, factors & 15));
                maxH = std::max(maxH, factors >> 4);
                maxV = std::max(maxV, factors & 15);
            }
        } else if (marker == 0xDD && body.size() >= 2) {
            interval = Word(body, 0);
        } else if (marker == StartOfScan) {
            scanComponents = body.empty() ? -1 : Byte(body, 0);
            cover.Scan(body);
        }
    }
    if (FSize.isEmpty())
        return false;
    // A picture of several scans is decoded whole, held in the decoder.
    FHeldWhole = progressive || scanComponents < components;
    if (FHeldWhole && HeldBytes(FSize, sampling, maxH, maxV) > HoldLimit) {
        FTooLargeToHold = true;
        return false;
    }

    // Restarts are of use where each starts the picture's blocks anew in
    // one scan of all colours.
    const bool byRestarts = sequential && interval > 0 && scanComponents == components && maxH <= 4 && maxV <= 4;
    FBlockLines = components == 1 ? 8 : 8 * maxV;
    const int blockColumns = components == 1 ? 8 : 8 * maxH;
    FBlocksPerLine = (FSize.width() + blockColumns - 1) / blockColumns;
    FInterval = interval;
    const std::int64_t blocks =
        static_cast<std::int64_t>(FBlocksPerLine) * ((FSize.height() + FBlockLines - 1) / FBlockLines);
    const std::size_t expected = byRestarts ? static_cast<std::size_t>((blocks + interval - 1) / interval - 1) : 0;
    bool oneScan = true;
    // Through the data to the end marker, or to the end of a file that has
    // none.
    for (;;) {
        if (!in.NextMarkerByte()) {
            FHasEnd = false;
            break;
        }
        int marker = in.Get();
        while (marker == 0xFF)
            marker = in.Get();
        if (marker < 0) {
            FHasEnd = false;
            break;
        }
        if (marker == 0)
            continue;
        if (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) {
            if (byRestarts && FRestarts.size() <= expected)
                FRestarts.push_back(in.Offset());
            continue;
        }
        if (marker == JPEG_EOI)
            break;
        // Tables and further scans between scans (progressive pictures).
        oneScan = oneScan && marker != StartOfScan;
        std::string length;
        if (!in.Read(length, 2) || Word(length, 0) < 2)
            return false;
        const auto rest = static_cast<std::size_t>(Word(length, 0) - 2);
        std::string body;
        if (marker != StartOfScan ? !in.Skip(rest) : !in.Read(body, rest))
            return false;
        if (marker == StartOfScan)
            cover.Scan(body);
    }
    if (!oneScan || FRestarts.size() != expected)
        FRestarts.clear();
    // Scans are missing; or, in arithmetic coding, whose decoder reads on
    // past the data by its nature, whether data is missing cannot be told.
    if (!FHasEnd && (!cover.Whole() || arithmetic))
        return false;
    FHeader = std::move(header);
    FFile = file;
    // Without the end marker, whether the last scan's data is whole shows
    // only in decoding the picture's last line.
    if (!FHasEnd && Decode(8, QRect(0, (FSize.height() + 7) / 8 - 1, 1, 1)).isNull()) {
        *this = TJpegParts();
        return false;
    }
    return true;
}

QImage TJpegParts::Decode(int divisor, const QRect& area) const
{
    if (FFile.isEmpty() || area.isEmpty() || (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8))
        return QImage();
    // The last restart that starts a line of blocks above the area's first
    // line, which is then decoded with the lines around it, as in the whole
    // picture.
    std::size_t restart = 0;
    int firstLine = 0;
    if (!FRestarts.empty()) {
        const std::int64_t common = std::gcd(FInterval, FBlocksPerLine);
        const std::int64_t restartsPerStep = FBlocksPerLine / common;
        const std::int64_t linesPerStep = FInterval / common;
        const std::int64_t blockLine = std::max<std::int64_t>(0, static_cast<std::int64_t>(area.top()) * divisor - 1) / FBlockLines;
        std::int64_t step = blockLine / linesPerStep;
        step = std::min<std::int64_t>(step, static_cast<std::int64_t>(FRestarts.size()) / restartsPerStep);
        restart = static_cast<std::size_t>(step * restartsPerStep);
        firstLine = static_cast<int>(step * linesPerStep * FBlockLines);
    }
    TFile f = OpenFile(FFile);
    if (!f || std::fseek(f.get(), restart > 0 ? static_cast<long>(FRestarts[restart - 1]) : 0, SEEK_SET) != 0)
        return QImage();
    TDecoding d;
    if (restart > 0) {
        // A picture of the lines from the restart on.
        d.Header = FHeader;
        const int lines = FSize.height() - firstLine;
        d.Header[FHeightAt] = static_cast<char>(lines >> 8);
        d.Header[FHeightAt + 1] = static_cast<char>(lines & 0xFF);
    }
    d.Info.err = jpeg_std_error(&d.Errors.Public);
    d.Errors.Public.error_exit = ErrorExit;
    d.Errors.Public.emit_message = EmitMessage;
    d.Source.Public.init_source = InitSource;
    d.Source.Public.fill_input_buffer = FillInputBuffer;
    d.Source.Public.skip_input_data = SkipInputData;
    d.Source.Public.resync_to_restart = jpeg_resync_to_restart;
    d.Source.Public.term_source = TermSource;
    d.Source.File = f.get();
    d.Source.Header = &d.Header;
    d.Source.Shift = static_cast<int>(restart & 7);
    d.Source.Buffer.resize(SourceChunk);
    const bool decoded = DecodeOrFail(d, divisor, area, firstLine, FHasEnd);
    jpeg_destroy_decompress(&d.Info);
    return decoded ? d.Image : QImage();
}
