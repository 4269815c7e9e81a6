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
// markers renumbered as if the data began there.
struct TSource {
    jpeg_source_mgr Public;
    std::FILE* File;
    const std::string* Header;
    bool HeaderGiven;
    int Shift;
    bool AfterFF;
    bool Cut;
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
        // The file ends before the picture does.
        s->Cut = true;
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

// Decodes area of the picture whose first line of pixels (at 1:1) is
// firstLine.
void DecodeLines(TDecoding& d, int divisor, const QRect& area, int firstLine)
{
    jpeg_create_decompress(&d.Info);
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
    JDIMENSION x = static_cast<JDIMENSION>(area.left());
    JDIMENSION width = static_cast<JDIMENSION>(area.width());
    if (width < d.Info.output_width)
        jpeg_crop_scanline(&d.Info, &x, &width);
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
        // Inverted CMYK, as pictures from Adobe's programs hold it.
        auto* rgb = reinterpret_cast<QRgb*>(out);
        for (int i = 0; i < area.width(); ++i, in += 4)
            rgb[i] = qRgb(in[0] * in[3] / 255, in[1] * in[3] / 255, in[2] * in[3] / 255);
    }
}

bool DecodeOrFail(TDecoding& d, int divisor, const QRect& area, int firstLine)
{
    if (setjmp(d.Errors.Jump))
        return false;
    DecodeLines(d, divisor, area, firstLine);
    return !d.Errors.Damaged && !d.Source.Cut;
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
    int components = 0;
    int maxH = 1;
    int maxV = 1;
    int interval = 0;
    int scanComponents = 0;
    // The segments up to the first scan; tables and frame are kept for the
    // pictures that start at a restart.
    while (scanComponents == 0) {
        if (in.Get() != 0xFF)
            return false;
        int marker = in.Get();
        while (marker == 0xFF)
            marker = in.Get();
        if (marker < 0 || marker == JPEG_EOI)
            return false;
        if (marker == 0x01 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7))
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
            FHeightAt = header.size() - body.size() + 1;
            FSize = QSize(Word(body, 3), Word(body, 1));
            components = static_cast<unsigned char>(body[5]);
            for (int c = 0; c < components && 8 + 3 * static_cast<std::size_t>(c) < body.size(); ++c) {
                const int sampling = static_cast<unsigned char>(body[7 + 3 * static_cast<std::size_t>(c)]);
                maxH = std::max(maxH, sampling >> 4);
                maxV = std::max(maxV, sampling & 15);
            }
        } else if (marker == 0xDD && body.size() >= 2) {
            interval = Word(body, 0);
        } else if (marker == 0xDA) {
            scanComponents = body.empty() ? -1 : static_cast<unsigned char>(body[0]);
        }
    }
    if (FSize.isEmpty())
        return false;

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
    // Through the data to the end marker.
    for (;;) {
        if (!in.NextMarkerByte())
            return false; // cut off before its end
        int marker = in.Get();
        while (marker == 0xFF)
            marker = in.Get();
        if (marker < 0)
            return false;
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
        oneScan = oneScan && marker != 0xDA;
        std::string length;
        if (!in.Read(length, 2) || Word(length, 0) < 2 || !in.Skip(static_cast<std::size_t>(Word(length, 0) - 2)))
            return false;
    }
    if (!oneScan || FRestarts.size() != expected)
        FRestarts.clear();
    FHeader = std::move(header);
    FFile = file;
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
    const bool decoded = DecodeOrFail(d, divisor, area, firstLine);
    jpeg_destroy_decompress(&d.Info);
    return decoded ? d.Image : QImage();
}
