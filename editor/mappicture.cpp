#include "editor/mappicture.h"

#include "editor/msginisupp.h"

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
// A JPEG without restart markers decodes every part from its top, and a
// progressive one decodes all of itself for any part; such pictures are
// decoded in parts of up to this many pixels (16 MB): the whole picture at
// its scale where it fits, else whole lines where they fit, else columns
// around the view, as many lines as fit.
constexpr qint64 LargePart = 4 << 20;

// The part decoded for a view wanted of a picture.
QRect PartFor(const QRect& wanted, const QRect& picture, int divisor, bool fromRestarts)
{
    if (fromRestarts) {
        const int lines = LinesMargin(divisor);
        return wanted.adjusted(-Margin, -lines, Margin, lines).intersected(picture);
    }
    if (static_cast<qint64>(picture.width()) * picture.height() <= LargePart)
        return picture;
    int left = 0;
    int width = picture.width();
    if (static_cast<qint64>(width) * (wanted.height() + 2 * Margin) > LargePart) {
        left = std::max(0, wanted.left() - Margin);
        width = std::min(picture.width(), wanted.right() + 1 + Margin) - left;
    }
    // Centred on the view, within the picture.
    const int height = static_cast<int>(
        std::min<qint64>(std::max<qint64>(LargePart / width, wanted.height() + 2 * Margin), picture.height()));
    const int top = std::clamp(wanted.center().y() - height / 2, 0, picture.height() - height);
    return QRect(left, top, width, height);
}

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
    FTooLargeToHold = QSize();
    if (byParts && (file != FJpeg.File() || info.lastModified() != FJpegTime || info.size() != FJpegBytes)) {
        if (!read.Open(file)) {
            if (read.TooLargeToHold())
                FTooLargeToHold = read.Size();
            return false;
        }
        jpeg = &read;
    }
    // The same picture at the same scale is shown already (showing the map
    // sets its zoom and then the picture).
    if (byParts && jpeg == &FJpeg && file == FFile && divisor == FDivisor)
        return true;
    // Qt's reader would read the JPEG's header once more for its size.
    const QSize full = byParts ? jpeg->Size() : reader.size();
    if (!full.isValid())
        return false;
    const QSize size(Shown(full.width(), divisor), Shown(full.height(), divisor));
    // A first small part (or the whole picture) is decoded now, so a
    // picture that cannot be read is found before it is taken; the view
    // decodes its own part when it is painted. Where any part decodes the
    // whole picture, the first is a large one at the top.
    const QRect picture(QPoint(0, 0), size);
    const QRect first = !byParts           ? picture
                        : jpeg->HeldWhole() ? PartFor(QRect(0, 0, 64, 64) & picture, picture, divisor, false)
                                            : picture.intersected(QRect(0, 0, 64, 64));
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

std::string TMapPicture::RefusalMessage(const std::string& unreadableKey, const std::string& name) const
{
    if (FTooLargeToHold.isEmpty())
        return GetMessageText(unreadableKey) + name;
    return GetMessageText("ubgmap_too_large_to_hold") + name + "\r\n" + std::to_string(FTooLargeToHold.width()) +
           " x " + std::to_string(FTooLargeToHold.height()) + " Pixel";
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
        const QRect area = PartFor(wanted, rect(), FDivisor, FJpeg.HasRestarts());
        // A part that cannot be read stays empty (and is not tried again
        // until the view leaves it); the parts around it still show.
        FPart = FByParts ? FJpeg.Decode(FDivisor, area) : QImage();
        FPartRect = area;
    }
    QPainter painter(this);
    painter.drawImage(FPartRect.topLeft(), FPart);
}
