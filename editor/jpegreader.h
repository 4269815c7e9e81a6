#pragma once
// Parts of a JPEG file, decoded at 1:1, 1:2, 1:4 or 1:8 without holding the
// picture. Opening reads through the file once: it finds the restart
// markers, and a file that ends before its end marker (a cut-off download)
// is refused. A part then decodes from the last restart at the start of a
// line of blocks above it, not from the top, so any part of a picture with
// restart markers (as the new grid pictures are written) takes the time of
// its own lines. Damaged data that the decoder only warns about (missing
// data, a marker amid the data) fails the part.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class TJpegParts {
public:
    // False when the file is no JPEG this reader decodes, or is cut short.
    bool Open(const QString& file);
    QSize Size() const { return FSize; }
    QString File() const { return FFile; }
    // The area (in pixels of the picture at 1:divisor) as RGB32; a null
    // image when it cannot be decoded whole and undamaged.
    QImage Decode(int divisor, const QRect& area) const;
    // Whether parts start at restarts (else each part decodes from the top).
    bool HasRestarts() const { return !FRestarts.empty(); }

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
};
