#include "editor/mappicture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Decoded beyond the view on each side, so that scrolling a little needs no
// new decoding.
constexpr int Margin = 256;
// Above and below, the margin is as many lines of the file at every scale:
// each line of a JPEG is decoded across the file's whole width, so lines
// cost what they cost at 1:1, and smaller scrolls decode only the strip
// they expose.
int LinesMargin(int divisor) { return std::max(32, Margin / divisor); }

int Shown(int full, int divisor) { return (full + divisor - 1) / divisor; }

// Decodes the whole picture in file at 1:divisor; a null image when that
// fails.
QImage DecodeWhole(const QString& file, int divisor, const QSize& size)
{
    QImageReader reader(file);
    if (divisor > 1)
        reader.setScaledSize(size);
    const QImage image = reader.read();
    return image.size() == size ? image : QImage();
}

} // namespace

TMapPicture::TMapPicture(QWidget* parent) : QWidget(parent) {}

bool TMapPicture::Open(const QString& file, int divisor)
{
    QImageReader reader(file);
    const bool byParts = reader.format() == "jpeg";
    // The JPEG's structure is read once per file (it reads the whole file),
    // and again when the file has changed; it is kept once a part of it
    // could be shown.
    const QFileInfo info(file);
    TJpegParts read;
    const TJpegParts* jpeg = &FJpeg;
    if (byParts && (file != FJpeg.File() || info.lastModified() != FJpegTime || info.size() != FJpegBytes)) {
        if (!read.Open(file))
            return false;
        jpeg = &read;
    }
    // Qt's reader would read the JPEG's header once more for its size.
    const QSize full = byParts ? jpeg->Size() : reader.size();
    if (!full.isValid())
        return false;
    const QSize size(Shown(full.width(), divisor), Shown(full.height(), divisor));
    // A first small part (or the whole picture) is decoded now, so a
    // picture that cannot be read is found before it is taken; the view
    // decodes its own part when it is painted.
    const QRect first = byParts ? QRect(QPoint(0, 0), size).intersected(QRect(0, 0, 64, 64))
                                : QRect(QPoint(0, 0), size);
    const QImage part = byParts ? jpeg->Decode(divisor, first) : DecodeWhole(file, divisor, size);
    if (part.isNull())
        return false;
    if (jpeg == &read) {
        FJpeg = std::move(read);
        FJpegTime = info.lastModified();
        FJpegBytes = info.size();
    }
    FFile = file;
    FDivisor = divisor;
    FByParts = byParts;
    FPart = part;
    FPartRect = first;
    resize(size);
    update();
    return true;
}

void TMapPicture::Clear()
{
    FFile.clear();
    FDivisor = 1;
    FPart = QImage();
    FPartRect = QRect();
    resize(0, 0);
    update();
}

void TMapPicture::paintEvent(QPaintEvent* event)
{
    const QRect wanted = event->rect().intersected(rect());
    if (wanted.isEmpty() || FFile.isEmpty())
        return;
    if (!FPartRect.contains(wanted)) {
        const int lines = LinesMargin(FDivisor);
        const QRect area = wanted.adjusted(-Margin, -lines, Margin, lines).intersected(rect());
        // A part that cannot be read stays empty (and is not tried again
        // until the view leaves it); the parts around it still show.
        FPart = FByParts ? FJpeg.Decode(FDivisor, area) : QImage();
        FPartRect = area;
    }
    QPainter painter(this);
    painter.drawImage(FPartRect.topLeft(), FPart);
}
