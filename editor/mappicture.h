#pragma once
// The mini map's picture: a background picture file shown at 1:1, 1:2, 1:4
// or 1:8 of its size. The widget takes the size of the whole picture at
// that scale, but decodes only the part in view (with a margin for
// scrolling), so a large picture shows at every scale in the memory of a
// view. JPEG pictures are read by parts (see TJpegParts), which also
// refuses those cut short; pictures of other kinds are decoded whole at the
// scale, within Qt's image memory limit. A JPEG whose every part decodes
// from its top (one without restart markers) or decodes it whole (a
// progressive one) is decoded in large parts, the whole picture at its
// scale where that fits, so that scrolling rarely decodes again.

#include "editor/jpegreader.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include <string>

class TMapPicture : public QWidget {
    Q_OBJECT
public:
    explicit TMapPicture(QWidget* parent = nullptr);

    // Shows file at 1:divisor (1, 2, 4 or 8) and takes that size. False,
    // with the picture shown so far kept, when the picture cannot be read
    // at that scale.
    bool Open(const QString& file, int divisor);
    // Why the last Open failed, for the user: the caller's message key for
    // a picture that cannot be read, or the message for one too large to
    // be held whole, followed by the name of the file as the user knows it.
    std::string RefusalMessage(const std::string& unreadableKey, const std::string& name) const;
    // Shows no picture.
    void Clear();
    // The file shown ("" for none) and its scale.
    QString File() const { return FFile; }
    int Divisor() const { return FDivisor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FFile;
    int FDivisor = 1;
    // A JPEG picture is decoded by parts, any other is held whole. The
    // JPEG's structure stays for the next scale of the same file.
    bool FByParts = false;
    TJpegParts FJpeg;
    QDateTime FJpegTime;
    qint64 FJpegBytes = -1;
    QImage FPart;
    QRect FPartRect;
    // The size of a picture refused for it, empty for any other refusal.
    QSize FTooLargeToHold;
};
