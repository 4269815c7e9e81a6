#pragma once
// Parts of a JPEG file, decoded at 1:1, 1:2, 1:4 or 1:8 without holding the
// picture. Opening reads through the file once: it finds the restart
// markers, and a file cut off before the end of its picture data (a broken
// download) is refused; a file that lacks only the end marker after its data
// is taken. A part then decodes from the last restart at the start of a
// line of blocks above it, not from the top, so any part of a picture with
// restart markers (as the new grid pictures are written) takes the time of
// its own lines. Damaged data that the decoder only warns about (missing
// data, a marker amid the data) fails the part.
//
// A progressive picture (or one whose colours come in scans of their own)
// cannot be decoded by parts: the decoder holds the whole picture's
// coefficients, about 2 bytes per pixel and colour, for any part of it.
// Such a picture is refused when that is more than 256 MB.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class TJpegParts {
public:
    // False when the file is no JPEG this reader decodes, is cut short, or
    // would have to be held whole in more memory than granted
    // (TooLargeToHold then tells).
    bool Open(const QString& file);
    bool TooLargeToHold() const { return FTooLargeToHold; }
    QSize Size() const { return FSize; }
    QString File() const { return FFile; }
    // The area (in pixels of the picture at 1:divisor) as RGB32; a null
    // image when it cannot be decoded whole and undamaged.
    QImage Decode(int divisor, const QRect& area) const;
    // Whether parts start at restarts (else each part decodes from the top).
    bool HasRestarts() const { return !FRestarts.empty(); }
    // Whether every part costs the decoding of the whole picture, held
    // whole meanwhile (a progressive picture).
    bool HeldWhole() const { return FHeldWhole; }

private:
    QString FFile;
    QSize FSize;
    // The file's bytes up to its data, with the place of the frame's height
    // (two bytes), for the short pictures that start at a restart.
    std::string FHeader;
    std::size_t FHeightAt = 0;
    // Blocks lines: pixel lines per line of blocks, blocks per line, blocks
    // per restart interval.
    int FBlockLines = 8;
    int FBlocksPerLine = 0;
    int FInterval = 0;
    // The file offset after each restart marker, in order.
    std::vector<std::int64_t> FRestarts;
    bool FHeldWhole = false;
    bool FTooLargeToHold = false;
    // Whether the file ends with its end marker; if not, the decoder is
    // given one where the file ends, and judges by itself whether data is
    // missing there.
    bool FHasEnd = true;
};
