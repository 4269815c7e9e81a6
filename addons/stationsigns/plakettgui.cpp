/*
 * Builds a dialog that draws a station name sign and saves it as a picture file and an object
 * file. Each change to the name, caps, centring, frame width or font face redraws the sign in
 * cbStyleChange. That redraw picks a font size and baseline that keep the letters inside the
 * frame, paints the sign in RGB, then maps every pixel to the sign palette into Picture. Choosing
 * a preset sets the fields while FApplyingPreset is raised, so only one redraw follows. Saving
 * checks the name, frame width and target folder, then writes the stored Picture as the .bmp and
 * after it the .b3d.
 */
#include "addons/stationsigns/plakettgui.h"

#include "addons/stationsigns/plakett.h"
#include "addons/stationsigns/signfiles.h"
#include "platform/codepage.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/numberfield.h"
#include "platform/paths.h"
#include "platform/textlines.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <map>

namespace {

const char* DefaultFace = "DejaVu Sans";
// A frame wider than half the sign's height would cover it.
constexpr int MaxFrameWidth = SignHeight / 2;
const TNumberFieldTexts FieldTexts = {"This is not a value the field can take:\r\n",
                                      "Allowed values: from %1 to %2.\r\n", {}};
const QString WidthWarning = "The name is wider than the sign: its ends are cut off.";
const QColor Cream(0xFF, 0xFB, 0xF0);

// One entry of the style combo box; FrameWidth is kept as text because it goes straight into the
// frame width field.
struct TPreset {
    const char* Text;
    QColor Font;
    bool Centered;
    const char* FrameWidth;
    QColor Frame;
    QColor Background;
    bool Caps;
};

// Their order is the combo box's order: cbStyleClick reads the entry at the selected index.
const TPreset Presets[] = {
    {"Germany, Epoch IV (~1975-1990)", Qt::black, true, "1", Qt::black, Qt::white, true},
    {"Germany, Epoch IV/V (~1990-2000)", Qt::black, true, "5", QColor(0x40, 0x60, 0xCC), Qt::white, true},
    {"Germany, Epoch V (2000-...)", Qt::white, false, "0", Qt::white, QColor(0, 0, 0x80), false},
};

// Goes through UTF-8 and then Utf8ToAnsi into the platform code page.
std::string ToAnsi(const QString& text) { return Utf8ToAnsi(text.toUtf8().toStdString()); }

// The rows a text's letters cover, accents and descenders included, from
// its baseline (negative above it); an empty range for no ink at all.
struct TInkRows {
    // Bottom below Top marks an empty range, so the first inked row found sets both.
    int Top = 0, Bottom = -1;
    bool Empty() const { return Bottom < Top; }
};

TInkRows InkRowsOf(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    // One line height of margin on every side, with the baseline two heights down, leaves room for
    // accents above and descenders below, so no ink is clipped off the probe.
    const int margin = metrics.height();
    QImage probe(metrics.horizontalAdvance(text) + 2 * margin, 3 * margin, QImage::Format_RGB32);
    probe.fill(Qt::white);
    {
        QPainter p(&probe);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(margin, 2 * margin, text);
    }
    TInkRows rows;
    for (int y = 0; y < probe.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        // A row counts as inked when any pixel's RGB differs from white; the alpha byte is masked
        // off first.
        if (std::any_of(line, line + probe.width(), [](QRgb c) { return (c & 0xFFFFFF) != 0xFFFFFF; })) {
            if (rows.Empty())
                rows.Top = y - 2 * margin;
            rows.Bottom = y - 2 * margin;
        }
    }
    return rows;
}

// The rows a sign's text must keep clear of its frame: the frame line is
// centred on the picture's edge and covers width / 2 + 1 rows of it.
int FrameInset(int frameWidth) { return frameWidth > 0 ? frameWidth / 2 + 1 : 0; }

// Writes a whole file in place of an earlier one (never of a write-protected
// one); on failure shows why and returns false, the earlier file kept.
void SayCannotWrite(const std::string& path, int error)
{
    // error is errno from the failed write, or EACCES for a file found write-protected before
    // writing.
    MessageDlg("Cannot write file \"" + Utf8ToAnsi(path) + "\". " + WriteErrorText(path, error), mtError, mbOK);
}

bool WriteSignFile(const std::string& path, const std::string& bytes)
{
    if (WriteFileAtomic(path, bytes))
        return true;
    // errno is read as the call's argument, before the message dialog can run.
    SayCannotWrite(path, errno);
    return false;
}

} // namespace

TColourPanel::TColourPanel(QWidget* parent, const char* name, QColor colour) : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without autofill, the Window colour set in SetColour would not be painted.
    setAutoFillBackground(true);
    setMinimumSize(40, 20);
    SetColour(colour);
}

void TColourPanel::SetColour(const QColor& colour)
{
    // Kept both as a field and in the Window palette role, which the autofilled background paints.
    FColour = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void TColourPanel::mousePressEvent(QMouseEvent* event)
{
    // Only the left button emits clicked; the event still goes on to QFrame either way.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}

TFormStationsigns::TFormStationsigns(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormStationsigns");
    setWindowTitle("Station Sign Maker for Velkast");

    edBfName = new QLineEdit("Station", this);
    edBfName->setObjectName("edBfName");
    cbStyle = new QComboBox(this);
    cbStyle->setObjectName("cbStyle");
    for (const TPreset& preset : Presets)
        cbStyle->addItem(preset.Text);
    cbStyle->setCurrentIndex(0);
    cbCaps = new QCheckBox("&Caps", this);
    cbCaps->setObjectName("cbCaps");
    cbCentered = new QCheckBox("&Centered", this);
    cbCentered->setObjectName("cbCentered");
    cbCentered->setChecked(true);
    // Only the background panel is wired to a colour dialog; the frame and text panels change only
    // through presets.
    cbBgColor = new TColourPanel(this, "cbBgColor", Cream);
    cbBgColor->setCursor(Qt::PointingHandCursor);
    cbBgColor->setToolTip("Click to choose the background colour");
    // The frame and text colours come with the style.
    cbFrame = new TColourPanel(this, "cbFrame", Cream);
    cbFrame->setToolTip("The frame colour of the style");
    cbFont = new TColourPanel(this, "cbFont", Qt::black);
    cbFont->setToolTip("The text colour of the style");
    EdWidth = new QLineEdit("0", this);
    EdWidth->setObjectName("EdWidth");
    EdFontface = new QLineEdit(DefaultFace, this);
    EdFontface->setObjectName("EdFontface");
    bChangefont = new QPushButton("...", this);
    bChangefont->setObjectName("bChangefont");
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    // Fixed to the sign's size, so the pixmap shows at one screen pixel per sign pixel.
    Image1->setFixedSize(SignWidth, SignHeight);
    Button1 = new QPushButton("Save...", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    lInfo = new QLabel(this);
    lInfo->setObjectName("lInfo");

    auto* colours = new QHBoxLayout;
    colours->addWidget(new QLabel("Background", this));
    colours->addWidget(cbBgColor);
    colours->addWidget(new QLabel("Frame", this));
    colours->addWidget(cbFrame);
    colours->addWidget(new QLabel("Text", this));
    colours->addWidget(cbFont);
    auto* font = new QHBoxLayout;
    font->addWidget(EdFontface, 1);
    font->addWidget(bChangefont);
    auto* checks = new QHBoxLayout;
    checks->addWidget(cbCaps);
    checks->addWidget(cbCentered);
    auto* form = new QFormLayout;
    form->addRow("Station name", edBfName);
    form->addRow("Style", cbStyle);
    form->addRow(checks);
    form->addRow(colours);
    form->addRow("Frame width", EdWidth);
    form->addRow("Font", font);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    layout->addWidget(lInfo);

    // The design values count at creation, not the preset cbStyle shows.
    connect(edBfName, &QLineEdit::textChanged, this, &TFormStationsigns::cbStyleChange);
    // currentIndexChanged fires only when the index changes, so picking the preset already shown
    // does not apply it again.
    connect(cbStyle, &QComboBox::currentIndexChanged, this, &TFormStationsigns::cbStyleClick);
    connect(cbCaps, &QCheckBox::toggled, this, &TFormStationsigns::cbStyleChange);
    connect(cbCentered, &QCheckBox::toggled, this, &TFormStationsigns::cbStyleChange);
    connect(EdWidth, &QLineEdit::textChanged, this, &TFormStationsigns::cbStyleChange);
    connect(EdFontface, &QLineEdit::textChanged, this, &TFormStationsigns::cbStyleChange);
    connect(bChangefont, &QPushButton::clicked, this, &TFormStationsigns::bChangefontClick);
    connect(cbBgColor, &TColourPanel::clicked, this, &TFormStationsigns::cbBgColorClick);
    connect(Button1, &QPushButton::clicked, this, &TFormStationsigns::Button1Click);

    FVersionLine = QString("Version ") + Plakett::Version + " - by " + Plakett::Author;
    lInfo->setText(FVersionLine);
    // The first drawing: Picture is empty until this call, and Button1Click saves whatever Picture
    // holds.
    cbStyleChange();
}

void TFormStationsigns::ShowWidthWarning(bool tooWide)
{
    // The version line comes back only when the warning is what shows, so a SAVED message survives
    // a redraw that fits.
    if (tooWide)
        lInfo->setText(WidthWarning);
    else if (lInfo->text() == WidthWarning)
        lInfo->setText(FVersionLine);
}

int TFormStationsigns::FontPixelSize()
{
    // Falls back to 96 dpi without an application or screen, and for a reading of zero or less.
    int dpi = 96;
    if (QGuiApplication::instance())
        if (QScreen* screen = QGuiApplication::primaryScreen())
            dpi = qRound(screen->logicalDotsPerInchY());
    if (dpi <= 0)
        dpi = 96;
    // 20 points in pixels, rounded to nearest: at 96 dpi, (1920 + 36) / 72 = 27.
    return (20 * dpi + 36) / 72;
}

std::string TFormStationsigns::StationName() const { return ToAnsi(edBfName->text()); }

void TFormStationsigns::cbStyleChange()
{
    // A preset sets several fields in a row, and each would redraw with half-applied values;
    // cbStyleClick redraws once at its end instead.
    if (FApplyingPreset)
        return;
    const QString text = cbCaps->isChecked() ? edBfName->text().toUpper() : edBfName->text();
    bool ok = false;
    const int frame = EdWidth->text().trimmed().toInt(&ok);
    // A width that does not parse keeps no inset here and draws no frame; Save refuses it.
    const int inset = ok ? FrameInset(frame) : 0;

    // The letters stand inside the frame, accents and descenders included.
    // Every sign of a style keeps room for the tallest accented capitals,
    // so that "Übersee" and "Bergheim" stand on one line; the text sits as
    // high as the frame lets it and is made smaller only where the frame
    // leaves too little room.
    QFont font(EdFontface->text());
    font.setStyleStrategy(QFont::NoAntialias);
    int size = FontPixelSize();
    int baseline = 0;
    // Shrinks one pixel at a time from the 20-point size; 6 pixels is the floor, drawn even if the
    // letters then meet the frame.
    for (;; --size) {
        font.setPixelSize(size);
        const TInkRows own = InkRowsOf(font, text), capitals = InkRowsOf(font, QString::fromUtf8("ÄÖÜÉ"));
        // The span of the name's ink and the capitals' ink together; a name with no ink, such as
        // only spaces, uses the capitals alone.
        const int top = own.Empty() ? capitals.Top : std::min(own.Top, capitals.Top);
        const int bottom = own.Empty() ? capitals.Bottom : std::max(own.Bottom, capitals.Bottom);
        // The baseline sits low enough for the ascent and for the topmost ink to clear the inset:
        // inset 3 and top -20 need a baseline of at least 23.
        baseline = std::max(QFontMetrics(font).ascent(), inset - top);
        // Fits when the lowest ink row, baseline + bottom, lies above the bottom inset.
        if (baseline + bottom < SignHeight - inset || size <= 6) {
            // At the floor size, the baseline is raised until the descenders clear the bottom
            // inset, even if the top then loses room.
            baseline = std::min(baseline, SignHeight - inset - 1 - bottom);
            break;
        }
    }

    QImage canvas(SignWidth, SignHeight, QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        // With antialiasing off here and in the font's strategy, only the chosen colours appear,
        // so each maps cleanly to a palette entry.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(font);
        const QColor background = cbBgColor->Colour();
        p.fillRect(QRect(0, 0, SignWidth + 5, SignHeight + 5), background);

        const QFontMetrics metrics = p.fontMetrics();
        const int width = metrics.horizontalAdvance(text);
        // Integer division towards zero: a name wider than the sign starts
        // left of it and is cut on both sides.
        const int x = cbCentered->isChecked() ? (SignWidth - width) / 2 : std::max(5, inset);
        ShowWidthWarning(x < inset || x + width > SignWidth - inset);
        p.fillRect(QRect(x, baseline - metrics.ascent(), width, metrics.height()), background);
        p.setPen(cbFont->Colour());
        p.drawText(x, baseline, text);

        // A zero, negative or unparsed width draws no frame line.
        if (ok && frame > 0) {
            QPen pen(cbFrame->Colour(), frame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The line is centred on the picture's edge.
            p.drawRect(QRect(0, 0, SignWidth - 1, SignHeight - 1));
        }
    }

    Picture = QImage(SignWidth, SignHeight, QImage::Format_Indexed8);
    QList<QRgb> table;
    // Palette entries are packed 0xRRGGBB: 0x4060CC becomes red 0x40, green 0x60, blue 0xCC.
    for (std::uint32_t c : SignPalette())
        table.append(qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    Picture.setColorTable(table);
    // Caches the nearest palette index per distinct colour, so NearestSignColour runs once per
    // colour, not once per pixel.
    std::map<QRgb, int> nearest;
    for (int y = 0; y < SignHeight; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        uchar* out = Picture.scanLine(y);
        for (int x = 0; x < SignWidth; ++x) {
            // The alpha byte is masked off, so equal colours share one cache key.
            const QRgb rgb = in[x] & 0xFFFFFF;
            auto it = nearest.find(rgb);
            if (it == nearest.end())
                it = nearest.emplace(rgb, NearestSignColour(rgb)).first;
            out[x] = static_cast<uchar>(it->second);
        }
    }
    Image1->setPixmap(QPixmap::fromImage(Picture));
}

void TFormStationsigns::cbStyleClick()
{
    const int index = cbStyle->currentIndex();
    // An empty combo box gives index -1; nothing is applied then.
    if (index < 0 || index >= static_cast<int>(std::size(Presets)))
        return;
    const TPreset& preset = Presets[index];
    FApplyingPreset = true;
    // Every preset resets the face to the default, dropping a font chosen earlier.
    EdFontface->setText(DefaultFace);
    cbFont->SetColour(preset.Font);
    cbCentered->setChecked(preset.Centered);
    EdWidth->setText(preset.FrameWidth);
    cbFrame->SetColour(preset.Frame);
    cbBgColor->SetColour(preset.Background);
    cbCaps->setChecked(preset.Caps);
    FApplyingPreset = false;
    cbStyleChange();
}

void TFormStationsigns::bChangefontClick()
{
    QFontDialog dialog(QFont(EdFontface->text()), this);
    dialog.setObjectName("FontDialog1");
    if (ShowModal(&dialog) != mrOk)
        return;
    // Only the face counts; the size stays 20 points.
    EdFontface->setText(dialog.currentFont().family());
    cbStyleChange();
}

void TFormStationsigns::cbBgColorClick()
{
    QColorDialog dialog(cbBgColor->Colour(), this);
    dialog.setObjectName("ColorDialog1");
    if (ShowModal(&dialog) != mrOk)
        return;
    cbBgColor->SetColour(dialog.currentColor());
    cbStyleChange();
}

void TFormStationsigns::Button1Click()
{
    // UTF-8 for the file names; StationName gives the code-page form used in the question below.
    const std::string typed = edBfName->text().toStdString();
    // A name of spaces only counts as empty.
    if (edBfName->text().trimmed().isEmpty()) {
        MessageDlg("Please type the station name first.", mtWarning, mbOK);
        edBfName->setFocus();
        return;
    }
    int frame = 0;
    // Redrawing accepted any integer; only here is the width held to 0 through MaxFrameWidth.
    if (!ReadWholeField(EdWidth, "Frame width", 0, MaxFrameWidth, frame, FieldTexts))
        return;
    const char* library = HostInfo.Query ? HostInfo.Query(4) : nullptr;
    // A missing Query or a null or empty answer stops the save before any path is built.
    if (!library || !*library) {
        MessageDlg("The editor did not name its object library folder.", mtError, mbOK);
        return;
    }
    SignsFolder = IncludeTrailingPathDelimiter(ResolvePathCase(IncludeTrailingPathDelimiter(library) + "signs"));
    // The base name is plain ASCII: it is its own disk name.
    const std::string base = SignBaseName(typed);
    const std::string file = SignsFolder + base;
    // Either file existing counts as the sign existing; No is the default button, and any answer
    // but Yes cancels.
    if (FileExists(file + ".bmp") || FileExists(file + ".b3d")) {
        const std::string question = "The sign \"" + base + "\" exists already in\r\n" + Utf8ToAnsi(SignsFolder) +
                                     "\r\n\r\nReplace it with the sign of \"" + StationName() + "\"?";
        if (MessageDlg(question, mtConfirmation, mbYesNo, {}, mbNo) != mrYes)
            return;
    }

    // A sign is its picture and its object together: where either is
    // write-protected, neither is replaced.
    for (const std::string& path : {file + ".bmp", file + ".b3d"})
        if (IsWriteProtected(path)) {
            SayCannotWrite(path, EACCES);
            return;
        }

    std::vector<std::uint8_t> indices;
    // Scanlines of an 8-bit image are padded to four bytes, so only the first SignWidth bytes of
    // each are copied, top row first.
    indices.reserve(SignWidth * SignHeight);
    for (int y = 0; y < SignHeight; ++y) {
        const uchar* line = Picture.constScanLine(y);
        indices.insert(indices.end(), line, line + SignWidth);
    }
    // The picture is written first; if the object then fails, the new picture stays beside the
    // earlier object.
    if (!WriteSignFile(file + ".bmp", SignBitmapFile(indices)))
        return;
    if (!WriteSignFile(file + ".b3d", SignObjectFile(SignDescriptionName(typed), base)))
        return;
    lInfo->setText("SAVED");
    // The tooltip gives the full path of the object just written.
    lInfo->setToolTip(QString::fromStdString(file + ".b3d"));
}
