/*
 * Dialog that creates a new background map picture for the open project. The user enters the
 * plan's length and height in kilometres and a resolution in pixels per kilometre, and the dialog
 * writes a JPEG of that size beside the project file. TGridMapLines records, for each pixel column
 * and row, which grid line runs along it, and builds each RGB line of the picture on request for
 * the JPEG writer. On success the project takes the file name and the scale derived from the
 * resolution, and the dialog closes with accept.
 */
#include "editor/formnewbgimage.h"

#include "editor/appforms.h"
#include "editor/jpegwriter.h"
#include "editor/lnginisupp.h"
#include "editor/msginisupp.h"
#include "editor/vclwidgets.h"
#include "model/vlhelpers.h"
#include "model/vlproject.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/windowcaption.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRgb>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFormNewBGImage* FormNewBGImage = nullptr;

namespace {

// Colours of the filled area, of its outline and of the grid lines, as opaque QRgb values.
constexpr QRgb AreaColour = 0xFF008000;
constexpr QRgb OutlineColour = 0xFF000000;
constexpr QRgb GridColour = 0xFFC0C0C0;
// A dotted line: three pixels on, three off, from its start.
constexpr int DotRun = 3;
constexpr int JpegQuality = 80;

// Writes a 128-bit value in decimal; std::to_string and QString::number have no overload for it.
// Digits are collected from the lowest up and the string is reversed at the end. For a negative
// value each remainder is negative too, so its sign is dropped digit by digit instead of negating
// the value, which would overflow at the smallest value. Example: -47 gives remainders -7 and -4,
// which build "74-" and reverse to "-47".
std::string Decimal(__int128 value)
{
    if (value == 0)
        return "0";
    const bool negative = value < 0;
    std::string digits;
    while (value != 0) {
        const int digit = static_cast<int>(value % 10);
        digits.push_back(static_cast<char>('0' + (digit < 0 ? -digit : digit)));
        value /= 10;
    }
    if (negative)
        digits.push_back('-');
    return std::string(digits.rbegin(), digits.rend());
}

// The project name as part of a file name: characters a file name cannot
// hold, or that would lead into another folder, become "_".
std::string FileNamePart(const std::string& name)
{
    std::string part = name;
    // Bytes of 32 and above outside the listed set, including those of other code pages, are kept
    // as they are.
    for (char& c : part)
        if (static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return part;
}

// Restores the normal cursor however the creation ends.
struct TBusyCursor {
    // Sets the wait cursor on construction and restores it on destruction, so every return path
    // out of the enclosing block puts the normal cursor back.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds the controls with the default size of 3 by 20 km at 250 pixels per kilometre. The first
// text of lResult is the figure that EdResolutionChange gives for these defaults.
TFormNewBGImage::TFormNewBGImage(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormNewBGImage");
    setWindowTitle("Create new background map image");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The editor makes instances of its own besides the registered one.
    KeepCaptionWhole(this);

    lX = Named(new QLabel("Length (X)", this), "lX");
    edX = Named(new QLineEdit("3", this), "edX");
    lXUnit = Named(new QLabel("km", this), "lXUnit");
    lY = Named(new QLabel("height (Y)", this), "lY");
    EdY = Named(new QLineEdit("20", this), "EdY");
    lYUnit = Named(new QLabel("km", this), "lYUnit");
    lResolution = Named(new QLabel("Resolution", this), "lResolution");
    EdResolution = Named(new QLineEdit("250", this), "EdResolution");
    lResolutionUnit = Named(new QLabel("Pixel/km", this), "lResolutionUnit");
    cbGrid = Named(new QCheckBox("&Grid", this), "cbGrid");
    cbGrid->setChecked(true);
    cbGrid->setEnabled(false); // the grid is always drawn
    // 3 × 20 × 250 × 250 = 3750000 pixels. At three bytes each that is 11250000 bytes, which
    // whole-number division by 1024 turns into 10986.
    lResult = Named(new QLabel("3750000 Pixel = 10986 KBytes in memory", this), "lResult");
    lFilename = Named(new QLabel("Filename", this), "lFilename");
    edFilename = Named(new QLineEdit(this), "edFilename");
    // The name is set in FormShow from the project name and cannot be edited here.
    edFilename->setEnabled(false);
    bCreate = Named(new QPushButton("Create", this), "bCreate");
    // Enter presses Create, and Cancel does not become the default button when it has the focus.
    bCreate->setDefault(true);
    bCancel = Named(new QPushButton("Cancel", this), "bCancel");
    bCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lX, 0, 0);
    grid->addWidget(edX, 0, 1);
    grid->addWidget(lXUnit, 0, 2);
    grid->addWidget(lY, 1, 0);
    grid->addWidget(EdY, 1, 1);
    grid->addWidget(lYUnit, 1, 2);
    grid->addWidget(lResolution, 2, 0);
    grid->addWidget(EdResolution, 2, 1);
    grid->addWidget(lResolutionUnit, 2, 2);
    grid->addWidget(cbGrid, 3, 1);
    grid->addWidget(lResult, 4, 0, 1, 3);
    grid->addWidget(lFilename, 5, 0);
    grid->addWidget(edFilename, 5, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bCreate);
    buttons->addWidget(bCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Every change to one of the three numbers recalculates the size shown and enables or disables
    // Create.
    for (QLineEdit* edit : {edX, EdY, EdResolution})
        connect(edit, &QLineEdit::textChanged, this, &TFormNewBGImage::EdResolutionChange);
    connect(bCreate, &QPushButton::clicked, this, &TFormNewBGImage::bCreateClick);
    // Cancel and Escape end the dialog without creating anything.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Every showing, spontaneous or not, refills the file name and the size, so that both follow the
// current project.
void TFormNewBGImage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormNewBGImage::FormShow()
{
    // The project name passes through FileNamePart, so it cannot add a folder or a forbidden
    // character to the name.
    edFilename->setText(AnsiToQ(FileNamePart(Project ? Project->ProjectName : std::string()) + " Background.jpg"));
    EdResolutionChange();
}

void TFormNewBGImage::EdResolutionChange()
{
    // Text that is not a whole number counts as 0, which disables Create.
    const int x = StrToIntDef(QToAnsi(edX->text()), 0);
    const int y = StrToIntDef(QToAnsi(EdY->text()), 0);
    const int r = StrToIntDef(QToAnsi(EdResolution->text()), 0);
    bCreate->setEnabled(x > 0 && y > 0 && r > 0);
    // The product is taken in 128 bits, so even the largest int entries cannot overflow it. The
    // label shows the figure even while Create is disabled.
    const __int128 pixels = static_cast<__int128>(x) * y * r * r;
    // Three bytes per pixel for red, green and blue, divided by 1024 and truncated.
    lResult->setText(AnsiToQ(Decimal(pixels) + " Pixel = " + Decimal(pixels * 3 / 1024) + " KBytes in memory"));
}

// Converts pixels per kilometre to metres per 100 pixels. 100 pixels cover 100/r km, which is
// 100000/r metres. For example, 250 pixels/km gives 400. A resolution of 0 or less gives 1, and
// any result below 1 is raised to 1.
int TFormNewBGImage::ScaleForResolution(int pixelsPerKm)
{
    if (pixelsPerKm <= 0)
        return 1;
    return std::max(1, Round(100000.0 / pixelsPerKm));
}

// Inverse of ScaleForResolution: 400 metres per 100 pixels gives 250 pixels/km. A scale of 0 or
// less gives 0, and any other result below 1 is raised to 1.
int TFormNewBGImage::ResolutionForScale(int metresPer100Pixels)
{
    if (metresPer100Pixels <= 0)
        return 0;
    return std::max(1, Round(100000.0 / metresPer100Pixels));
}

// The picture is x·r by y·r pixels, multiplied in int. bCreateClick checks these sizes in 64 bits
// against MaxSide before it builds this object.
TGridMapLines::TGridMapLines(int x, int y, int r)
    : FWidth(x * r), FHeight(y * r), FColumns(static_cast<std::size_t>(FWidth), None),
      FRows(static_cast<std::size_t>(FHeight), None)
{
    // One dotted line per 100 m, on the true 100 m position (so the tenth
    // lies on the kilometre line), and one solid line per kilometre.
    auto mark = [](std::vector<TGridLine>& lines, std::int64_t at, TGridLine kind) {
        // Positions outside the picture are ignored, which drops the lines at x·r and y·r, one
        // past the last pixel. Where two kinds meet, the larger TGridLine value stays, so the
        // order of the loops below does not change the result.
        if (at >= 0 && at < static_cast<std::int64_t>(lines.size()))
            lines[static_cast<std::size_t>(at)] = std::max(lines[static_cast<std::size_t>(at)], kind);
    };
    // Dotted lines lie at i·r/10, rounded down. At r = 255 they fall on 0, 25, 51, 76 and so on,
    // and i = 10 lands exactly on 255, the first kilometre line.
    for (std::int64_t i = 0; i <= 10 * static_cast<std::int64_t>(x); ++i)
        mark(FColumns, i * r / 10, Dotted);
    for (std::int64_t i = 0; i <= 10 * static_cast<std::int64_t>(y); ++i)
        mark(FRows, i * r / 10, Dotted);
    // Solid lines lie at whole kilometres: 0, r, 2r and so on.
    for (std::int64_t i = 0; i <= x; ++i)
        mark(FColumns, i * r, Solid);
    for (std::int64_t i = 0; i <= y; ++i)
        mark(FRows, i * r, Solid);
}

// Fills one picture row into rgb as FWidth red-green-blue byte triples, so the caller's buffer
// must hold 3·FWidth bytes. Grid lines take precedence over everything else. A dotted line is
// drawn in runs of DotRun pixels along its length: a vertical line is judged by the row, a
// horizontal line by the column. Other pixels up to row FHeight−2 and column FWidth−2 get the area
// colour, with the outline on its border.
void TGridMapLines::Line(int row, unsigned char* rgb) const
{
    const TGridLine across = FRows[static_cast<std::size_t>(row)];
    // For vertical dotted lines, rows 0–2 are drawn, 3–5 are not, 6–8 are drawn, and so on.
    const bool dotOn = row % (2 * DotRun) < DotRun;
    const bool inArea = row <= FHeight - 2;
    const bool edgeRow = row == 0 || row == FHeight - 2;
    for (int px = 0; px < FWidth; ++px) {
        const TGridLine down = FColumns[static_cast<std::size_t>(px)];
        // Pixels that are off the grid and outside the area keep this background.
        QRgb colour = 0xFFFFFFFF;
        if (down == Solid || (down == Dotted && dotOn) || across == Solid ||
            (across == Dotted && px % (2 * DotRun) < DotRun))
            colour = GridColour;
        else if (inArea && px <= FWidth - 2)
            colour = edgeRow || px == 0 || px == FWidth - 2 ? OutlineColour : AreaColour;
        *rgb++ = static_cast<unsigned char>(qRed(colour));
        *rgb++ = static_cast<unsigned char>(qGreen(colour));
        *rgb++ = static_cast<unsigned char>(qBlue(colour));
    }
}

// Reads the three numbers again and stops without a message when any of them is not positive.
void TFormNewBGImage::bCreateClick()
{
    if (!Project)
        return;
    const int x = StrToIntDef(QToAnsi(edX->text()), 0);
    const int y = StrToIntDef(QToAnsi(EdY->text()), 0);
    const int r = StrToIntDef(QToAnsi(EdResolution->text()), 0);
    if (x <= 0 || y <= 0 || r <= 0)
        return;
    // The picture goes beside the project file; a project never saved has
    // no folder yet.
    if (Project->FileName.empty()) {
        MessageDlg(GetMessageText("unewbgimage_save_first"), mtWarning, mbOK);
        return;
    }
    // The sizes are computed in 64 bits, so the MaxSide check sees the true size before
    // TGridMapLines multiplies in int. Example: 3 km by 20 km at 250 gives 750 x 5000 pixels.
    const std::int64_t w = static_cast<std::int64_t>(x) * r;
    const std::int64_t h = static_cast<std::int64_t>(y) * r;
    if (w > MaxSide || h > MaxSide) {
        MessageDlg(GetMessageText("unewbgimage_too_large") + std::to_string(w) + " x " + std::to_string(h) +
                       " Pixel",
                   mtError, mbOK);
        return;
    }

    // The project names the picture in its own code page, folder and all.
    const auto folder = ModelName(ExtractFilePath(Project->FileName));
    // ModelName gives no value when the folder cannot be written in the project's code page, and
    // nothing is created then.
    if (!folder) {
        MessageDlg(GetMessageText("tmain_name_not_ansi"), mtWarning, mbOK);
        return;
    }
    // fileName is the name as the project stores it. disk is the same path as the file system
    // needs it, and it is used for every check and for the write.
    const std::string fileName = *folder + QToAnsi(edFilename->text());
    const std::string disk = DiskPath(fileName);
    QString error;
    // A write-protected target is reported like a failed write, with the reason for EACCES. When
    // the file exists and the answer is Yes, the condition below is false and the chain goes on to
    // the write.
    if (IsWriteProtected(disk)) {
        error = QString::fromStdString(WriteErrorText(disk, EACCES));
    } else if (FileExists(disk) &&
               MessageDlg(GetMessageText("unewbgimage_replace") + fileName, mtConfirmation, mbYesNo,
                          {}, mbNo) != mrYes) {
        // The picture there may be a map the author drew; No keeps it and
        // leaves the dialog open for another size or for Cancel.
        return;
    } else {
        // The wait cursor lasts until the end of this block, including every failure inside it.
        TBusyCursor busy;
        const TGridMapLines map(x, y, r);
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
        // cancelled write therefore leaves any existing picture as it was.
        QSaveFile out(QString::fromStdString(disk));
        if (!out.open(QIODevice::WriteOnly))
            error = out.errorString();
        else if (!WriteJpegByLines(out, map.Width(), map.Height(), JpegQuality,
                                   [&map](int line, unsigned char* rgb) { map.Line(line, rgb); }, error))
            out.cancelWriting();
        else if (!out.commit())
            error = out.errorString();
    }
    // Any failure leaves the project unchanged and the dialog open.
    if (!error.isEmpty()) {
        MessageDlg(GetMessageText("unewbgimage_write_failed") + fileName + "\r\n" + QToAnsi(error), mtError, mbOK);
        return;
    }
    // The project takes the code-page name and the scale for this resolution, and accept then
    // closes the dialog.
    Project->BackgroundMapFileName = fileName;
    Project->BackgroundMapScale = ScaleForResolution(r);
    accept();
}

// Takes the window title and the texts of another instance of this form. A component of other
// passes its text to the component here with the same object name and the same kind. Components of
// no known kind and status bars are skipped.
void TFormNewBGImage::CopyTextsFrom(QWidget* other)
{
    if (!other)
        return;
    setWindowTitle(other->windowTitle());
    for (QObject* component : FormComponents(other)) {
        QObject* mine = findChild<QObject*>(component->objectName());
        const TLngINISupp::TComponentKind kind = TLngINISupp::KindOf(component);
        if (mine && kind != TLngINISupp::TComponentKind::None && TLngINISupp::KindOf(mine) == kind &&
            kind != TLngINISupp::TComponentKind::StatusBar)
            TLngINISupp::SetComponentText(mine, kind, TLngINISupp::ComponentText(component, kind));
    }
}
