// The background-map dialogs: choosing a picture with its preview, and
// creating a new grid picture beside the project.

#include "startuptesthelpers.h"

#include "editor/formbgmap.h"
#include "editor/formnewbgimage.h"
#include "editor/jpegreader.h"
#include "editor/jpegwriter.h"
#include "editor/mappicture.h"
#include "model/vlproject.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <jpeglib.h>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

class BackgroundMapTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        Project.ProjectName = "Hill";
        Project.FileName = Program + "hill.vlp";
        Project.BackgroundMapFileName = "old.jpg";
        Project.BackgroundMapScale = 7;
    }
    TFormNewBGImage* NewImage()
    {
        Dialog = std::make_unique<TFormNewBGImage>();
        Dialog->Project = &Project;
        Dialog->FormShow();
        return Dialog.get();
    }
    void SetSize(const char* x, const char* y, const char* r)
    {
        Dialog->edX->setText(x);
        Dialog->EdY->setText(y);
        Dialog->EdResolution->setText(r);
    }
    static bool IsGrid(QRgb c) { return c == 0xFFC0C0C0; }
    // A grid picture of x by y km at r pixels per km, as the dialog writes it.
    static bool WriteGridJpeg(const std::string& path, int x, int y, int r)
    {
        const TGridMapLines grid(x, y, r);
        QFile out(QString::fromStdString(path));
        QString error;
        return out.open(QIODevice::WriteOnly) &&
               WriteJpegByLines(out, grid.Width(), grid.Height(), 80,
                                [&](int line, unsigned char* rgb) { grid.Line(line, rgb); }, error);
    }

    // A chequer of 8 pixel squares, each colour on its own, as libjpeg
    // writes it with the settings given.
    void WriteChequer(const std::string& name, int width, int height,
                      const std::function<void(jpeg_compress_struct&)>& setUp = {})
    {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        std::FILE* out = std::fopen((Program + name).c_str(), "wb");
        jpeg_stdio_dest(&info, out);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        if (setUp)
            setUp(info);
        jpeg_start_compress(&info, TRUE);
        const int colours = info.input_components;
        std::vector<JSAMPLE> line(static_cast<std::size_t>(width * colours));
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < width * colours; ++i)
                line[static_cast<std::size_t>(i)] = (i / colours / 8 + y / 8 + i % colours) % 2 ? 230 : 30;
            JSAMPROW row = line.data();
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        std::fclose(out);
        jpeg_destroy_compress(&info);
    }
    QString Path(const std::string& name) const { return QString::fromStdString(Program + name); }

    TVLProject Project;
    std::unique_ptr<TFormNewBGImage> Dialog;
};

} // namespace

TEST_F(BackgroundMapTest, NewImageEnablingRulesAndResultLine)
{
    TFormNewBGImage* d = NewImage();
    EXPECT_EQ(d->windowTitle(), "Create new background map image");
    EXPECT_EQ(d->edFilename->text(), "Hill Background.jpg");
    EXPECT_FALSE(d->edFilename->isEnabled());
    EXPECT_TRUE(d->cbGrid->isChecked());
    EXPECT_FALSE(d->cbGrid->isEnabled());
    EXPECT_TRUE(d->bCreate->isEnabled());
    EXPECT_EQ(d->lResult->text(), "3750000 Pixel = 10986 KBytes in memory");

    for (QLineEdit* edit : {d->edX, d->EdY, d->EdResolution}) {
        for (const char* bad : {"", "0", "ten", "-2", "2.5"}) {
            const QString old = edit->text();
            edit->setText(bad);
            EXPECT_FALSE(d->bCreate->isEnabled()) << edit->objectName().toStdString() << " " << bad;
            edit->setText(old);
            EXPECT_TRUE(d->bCreate->isEnabled());
        }
    }
    // Counted in more than 32 bits.
    SetSize("1000", "1000", "65500");
    EXPECT_EQ(d->lResult->text(), "4290250000000000 Pixel = 12569091796875 KBytes in memory");
    SetSize("0", "20", "250");
    EXPECT_EQ(d->lResult->text(), "0 Pixel = 0 KBytes in memory");

    // A project name that would lead into another folder.
    Project.ProjectName = "a/b\\..:c";
    d->FormShow();
    EXPECT_EQ(d->edFilename->text(), "a_b_.._c Background.jpg");
}

TEST_F(BackgroundMapTest, CreateWritesTheGridPictureBesideTheProject)
{
    TFormNewBGImage* d = NewImage();
    d->bCreate->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const std::string file = Program + "Hill Background.jpg";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Project.BackgroundMapFileName, file);
    // 250 pixels per km: 100 pixels cover 400 m.
    EXPECT_EQ(Project.BackgroundMapScale, 400);

    QImageReader reader(QString::fromStdString(file));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage picture = reader.read();
    ASSERT_EQ(picture.size(), QSize(750, 5000));
    // A kilometre line is the grid colour (as far as JPEG keeps it); the
    // area between the lines is green.
    const QColor line = picture.pixelColor(250, 2512);
    EXPECT_NEAR(line.red(), 192, 40);
    EXPECT_NEAR(line.green(), 192, 40);
    EXPECT_NEAR(line.blue(), 192, 40);
    const QColor area = picture.pixelColor(262, 2512);
    EXPECT_LT(area.red(), 40);
    EXPECT_NEAR(area.green(), 128, 30);
    EXPECT_LT(area.blue(), 40);
}

TEST_F(BackgroundMapTest, CreateRefusesWhatCannotBeDoneAndKeepsTheProject)
{
    TFormNewBGImage* d = NewImage();
    const auto unchanged = [&] {
        EXPECT_EQ(Project.BackgroundMapFileName, "old.jpg");
        EXPECT_EQ(Project.BackgroundMapScale, 7);
        EXPECT_NE(d->result(), QDialog::Accepted);
    };

    // Never saved: nothing is written into the current folder.
    Project.FileName.clear();
    const fs::path here = fs::current_path();
    fs::current_path(Program);
    d->bCreate->click();
    fs::current_path(here);
    EXPECT_EQ(CountMessageKey("unewbgimage_save_first"), 1);
    EXPECT_FALSE(fs::exists(Program + "Hill Background.jpg"));
    unchanged();

    // Too large on a side: refused before drawing.
    Project.FileName = Program + "hill.vlp";
    SetSize("300", "1", "250");
    d->bCreate->click();
    EXPECT_EQ(CountMessages(GetMessageText("unewbgimage_too_large") + "75000 x 250 Pixel"), 1);
    unchanged();

    // A folder that does not exist: the writer's reason is told.
    SetSize("1", "1", "100");
    Project.FileName = Program + "gone/hill.vlp";
    d->bCreate->click();
    ASSERT_FALSE(Requests.empty());
    EXPECT_EQ(Requests.back().Text.rfind(GetMessageText("unewbgimage_write_failed") + Program +
                                             "gone/Hill Background.jpg\r\n",
                                         0),
              0u);
    EXPECT_GT(Requests.back().Text.size(), GetMessageText("unewbgimage_write_failed").size() + Program.size() + 30);
    unchanged();

    // A picture the user write-protected is kept as it is.
    Project.FileName = Program + "hill.vlp";
    const std::string kept = Program + "Hill Background.jpg";
    PutFile("Hill Background.jpg", "mine");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    d->bCreate->click();
    EXPECT_EQ(Requests.back().Text,
              GetMessageText("unewbgimage_write_failed") + kept + "\r\nThe file is write-protected.");
    EXPECT_EQ(FileBytes("Hill Background.jpg"), "mine");
    unchanged();
}

TEST_F(BackgroundMapTest, CreateAsksBeforeReplacingAPicture)
{
    TFormNewBGImage* d = NewImage();
    SetSize("1", "1", "100");
    const std::string file = Program + "Hill Background.jpg";
    PutFile("Hill Background.jpg", "drawn");
    int answer = mrNo;
    Answer = [&](const TDialogRequest& r) { return TDialogAnswer{r.Buttons == mbYesNo ? answer : mrOk, ""}; };
    d->show();
    d->bCreate->click();
    EXPECT_EQ(CountMessages(GetMessageText("unewbgimage_replace") + file), 1);
    EXPECT_EQ(FileBytes("Hill Background.jpg"), "drawn");
    EXPECT_EQ(Project.BackgroundMapFileName, "old.jpg");
    EXPECT_TRUE(d->isVisible());

    answer = mrYes;
    d->bCreate->click();
    EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(100, 100));
    EXPECT_EQ(Project.BackgroundMapFileName, file);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(BackgroundMapTest, PartsShowWhatTheWholePictureShows)
{
    // A grid picture with restarts, and luma sampled 2x4 and 4x2, which the
    // decoder stripes when it crops lines at 1:2 and 1:4.
    ASSERT_TRUE(WriteGridJpeg(Program + "parts.jpg", 4, 12, 250));
    for (const auto& [h, v] : {std::pair{2, 4}, std::pair{4, 2}})
        WriteChequer("parts" + std::to_string(h) + std::to_string(v) + ".jpg", 1000, 3000, [h, v](auto& info) {
            info.comp_info[0].h_samp_factor = h;
            info.comp_info[0].v_samp_factor = v;
        });
    for (const char* name : {"parts.jpg", "parts24.jpg", "parts42.jpg"}) {
        TJpegParts parts;
        ASSERT_TRUE(parts.Open(Path(name)));
        EXPECT_EQ(parts.HasRestarts(), name == std::string("parts.jpg"));
        for (int d : {1, 2, 4, 8}) {
            QImageReader reader(Path(name));
            reader.setScaledSize(QSize(1000 / d, 3000 / d));
            const QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
            // From a line of blocks on, and from within one; from a column of
            // blocks on (whose first column the decoder would take for the
            // picture's edge), and from within one.
            for (int top : {2320, 2333})
                for (int left : {320, 333}) {
                    const QRect area(left / d, top / d, 208 / d, 480 / d);
                    EXPECT_TRUE(parts.Decode(d, area) == whole.copy(area)) << name << " 1:" << d << " " << left;
                }
        }
    }
}

TEST_F(BackgroundMapTest, JpegsTheDecoderShowsWholeAreShownAndCutOnesRefused)
{
    QImage(600, 400, QImage::Format_RGB32).save(Path("plain.jpg"), "jpeg");
    QImageWriter progressive(Path("progressive.jpg"), "jpeg");
    progressive.setProgressiveScanWrite(true);
    ASSERT_TRUE(progressive.write(QImage(600, 400, QImage::Format_RGB32)));
    ASSERT_TRUE(WriteGridJpeg(Program + "restarts.jpg", 2, 1, 250));
    const auto cut = [&](const char* name, std::size_t n) { return FileBytes(name).erase(FileBytes(name).size() - n); };
    // Three bytes between two segments, and a scan missing at the end.
    const std::string plain = FileBytes("plain.jpg");
    const std::string padded = plain.substr(0, 20) + std::string(3, '\0') + plain.substr(20);
    const std::string lastScanGone = FileBytes("progressive.jpg").erase(FileBytes("progressive.jpg").rfind("\xFF\xDA"));
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Whole; // the picture shown, or nullptr where refused
    } cases[] = {
        {"noend.jpg", cut("plain.jpg", 2), "plain.jpg"},
        {"noendprogressive.jpg", cut("progressive.jpg", 2), "progressive.jpg"},
        {"noendrestarts.jpg", cut("restarts.jpg", 2), "restarts.jpg"},
        {"padded.jpg", padded, "plain.jpg"},
        {"datacut.jpg", cut("plain.jpg", 300), nullptr},
        {"restartscut.jpg", cut("restarts.jpg", 40), nullptr},
        {"scanmissing.jpg", lastScanGone, nullptr},
    };
    for (const auto& c : cases) {
        PutFile(c.Name, c.Bytes);
        TJpegParts parts;
        const bool opened = parts.Open(Path(c.Name));
        EXPECT_EQ(opened, c.Whole != nullptr) << c.Name;
        if (opened && c.Whole) {
            const QImage whole = QImage(Path(c.Whole)).convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(parts.Decode(1, whole.rect()) == whole) << c.Name;
        }
    }
    // CMYK as it is, where Adobe's mark does not say it is inverted.
    WriteChequer("cmyk.jpg", 64, 64, [](auto& info) {
        info.in_color_space = JCS_CMYK;
        info.input_components = 4;
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = FALSE;
    });
    TJpegParts cmyk;
    EXPECT_TRUE(cmyk.Open(Path("cmyk.jpg")));
    const QRgb square = cmyk.Decode(1, QRect(0, 0, 64, 64)).pixel(4, 4); // C 30, M 230, Y 30, K 230
    EXPECT_NEAR(qRed(square), 225 * 25 / 255, 6);
    EXPECT_NEAR(qGreen(square), 25 * 25 / 255, 6);
}

TEST_F(BackgroundMapTest, ProgressivePictureTooLargeToHoldIsRefusedInLittleMemory)
{
    // A progressive picture that says it is 20,000 pixels square: its
    // decoder would hold 1.2 GB.
    WriteChequer("small.jpg", 16, 16, [](auto& info) { jpeg_simple_progression(&info); });
    std::string large = FileBytes("small.jpg");
    const std::size_t frame = large.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    large.replace(frame + 5, 4, "\x4E\x20\x4E\x20");
    PutFile("large.jpg", large);
    rusage usage{};
    const auto peakKB = [&usage] { return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0L; };
    const long before = peakKB();
    CreateForm(FormBGMap);
    FormBGMap->EdScale->setText("100");
    FormBGMap->edfilename->setText(Path("large.jpg"));
    FormBGMap->Button2->click();
    EXPECT_EQ(CountMessages(GetMessageText("ubgmap_too_large_to_hold") + Program + "large.jpg\r\n20000 x 20000 Pixel"),
              1);
    EXPECT_LT(peakKB() - before, 64 * 1024);
    // One of a size to hold shows.
    FormBGMap->edfilename->setText(Path("small.jpg"));
    FormBGMap->Button2->click();
    EXPECT_EQ(FormBGMap->result(), QDialog::Accepted);
}

TEST_F(BackgroundMapTest, GridLinesLieOnTheirTrueHundredMetrePlaces)
{
    // 2 km by 1 km at 255 pixels per km.
    const TGridMapLines lines(2, 1, 255);
    ASSERT_EQ(lines.Width(), 510);
    ASSERT_EQ(lines.Height(), 255);
    QImage map(510, 255, QImage::Format_RGB888);
    for (int y = 0; y < map.height(); ++y)
        lines.Line(y, map.scanLine(y));
    std::vector<int> dottedOn;
    std::vector<int> dottedOff;
    for (int x = 0; x < map.width(); ++x) {
        if (IsGrid(map.pixel(x, 12)))
            dottedOn.push_back(x);
        if (IsGrid(map.pixel(x, 16)))
            dottedOff.push_back(x);
    }
    // (i * 255) div 10: the tenth dotted line lies on the kilometre line.
    EXPECT_EQ(dottedOn, (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255, 280, 306, 331, 357,
                                          382, 408, 433, 459, 484}));
    // Rows where the dots pause show only the solid kilometre lines.
    EXPECT_EQ(dottedOff, (std::vector<int>{0, 255}));
    // Area, outline and the untouched last column.
    EXPECT_EQ(map.pixel(30, 40), 0xFF008000u);
    EXPECT_EQ(map.pixel(508, 40), 0xFF000000u);
    EXPECT_EQ(map.pixel(509, 40), 0xFFFFFFFFu);

    EXPECT_EQ(TFormNewBGImage::ScaleForResolution(250), 400);
    EXPECT_EQ(TFormNewBGImage::ResolutionForScale(400), 250);
    EXPECT_EQ(TFormNewBGImage::ScaleForResolution(255), 392);
    EXPECT_EQ(TFormNewBGImage::ResolutionForScale(0), 0);
}

TEST_F(BackgroundMapTest, AFailingWriteEndsTheJpegWithTheDevicesReason)
{
    // A device that takes 2000 bytes (the last of them as part of a longer
    // write, as a full disk does) and then refuses.
    class TShortDevice : public QBuffer {
    protected:
        qint64 writeData(const char* data, qint64 size) override
        {
            if (pos() >= 2000) {
                setErrorString("device full");
                return -1;
            }
            return QBuffer::writeData(data, std::min(size, 2000 - pos()));
        }
    } device;
    device.open(QIODevice::WriteOnly);
    const TGridMapLines lines(2, 2, 500);
    QString error;
    EXPECT_FALSE(WriteJpegByLines(device, lines.Width(), lines.Height(), 80,
                                  [&](int line, unsigned char* rgb) { lines.Line(line, rgb); }, error));
    EXPECT_EQ(error, "device full");
}

TEST_F(BackgroundMapTest, PreviewDecodesJpegAtOneEighth)
{
    CreateForm(FormBGMap);
    EXPECT_EQ(FormBGMap->windowTitle(), "Background Image for Minimap");
    EXPECT_GE(FormBGMap->minimumWidth(), 300);
    QImage(2000, 120, QImage::Format_RGB32).save(QString::fromStdString(Program + "wide.jpg"), "jpeg");
    QImage(300, 40, QImage::Format_RGB32).save(QString::fromStdString(Program + "small.png"));

    FormBGMap->edfilename->setText(QString::fromStdString(Program + "wide.jpg"));
    FormBGMap->resize(320, 320);
    FormBGMap->show();
    QApplication::processEvents();
    EXPECT_EQ(FormBGMap->Image1->size(), QSize(250, 15));
    // The scrolled extent is the shown picture's.
    EXPECT_EQ(FormBGMap->ScrollBox1->widget()->width(), 250);
    QScrollBar* bar = FormBGMap->ScrollBox1->horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), std::max(0, 250 - FormBGMap->ScrollBox1->viewport()->width()));
    FormBGMap->ScrollBox1->resize(120, 120);
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum() + bar->pageStep(), 250);

    // A missing file leaves the preview; another kind shows at full size.
    FormBGMap->edfilename->setText(QString::fromStdString(Program + "missing.jpg"));
    EXPECT_FALSE(FormBGMap->FormShow());
    EXPECT_EQ(FormBGMap->Image1->size(), QSize(250, 15));
    Answer = [&](const TDialogRequest& r) {
        EXPECT_EQ(r.FileName, Program + "missing.jpg");
        return r.Kind == TDialogKind::OpenFile ? TDialogAnswer{mrOk, Program + "small.png"} : TDialogAnswer{};
    };
    FormBGMap->Button1->click();
    EXPECT_EQ(FormBGMap->edfilename->text().toStdString(), Program + "small.png");
    EXPECT_EQ(FormBGMap->Image1->size(), QSize(300, 40));

    // A picture cut short is refused, chosen or typed; the choice stays.
    QImage(300, 40, QImage::Format_RGB32).save(QString::fromStdString(Program + "cut.png"));
    fs::resize_file(Program + "cut.png", 100);
    Answer = [&](const TDialogRequest& r) {
        return r.Kind == TDialogKind::OpenFile ? TDialogAnswer{mrOk, Program + "cut.png"} : TDialogAnswer{};
    };
    FormBGMap->Button1->click();
    EXPECT_EQ(CountMessages(GetMessageText("ubgmap_unreadable") + Program + "cut.png"), 1);
    EXPECT_EQ(FormBGMap->edfilename->text().toStdString(), Program + "small.png");
    FormBGMap->edfilename->setText(QString::fromStdString(Program + "cut.png"));
    FormBGMap->EdScale->setText("100");
    FormBGMap->Button2->click();
    EXPECT_EQ(CountMessages(GetMessageText("ubgmap_unreadable") + Program + "cut.png"), 2);
    // So is a JPEG cut off, with restart markers (as written here) or
    // without (as other programs write), though its decoder only warns.
    ASSERT_TRUE(WriteGridJpeg(Program + "cut1.jpg", 8, 8, 250));
    QImage(QString::fromStdString(Program + "cut1.jpg")).save(QString::fromStdString(Program + "cut2.jpg"), "jpeg");
    for (const char* name : {"cut1.jpg", "cut2.jpg"}) {
        fs::resize_file(Program + name, 5000);
        FormBGMap->edfilename->setText(QString::fromStdString(Program + name));
        FormBGMap->Button2->click();
        EXPECT_EQ(CountMessages(GetMessageText("ubgmap_unreadable") + Program + name), 1) << name;
    }
    // So is a mistyped name of no file at all.
    FormBGMap->edfilename->setText(QString::fromStdString(Program + "nowhere.png"));
    FormBGMap->Button2->click();
    EXPECT_EQ(CountMessages(GetMessageText("ubgmap_unreadable") + Program + "nowhere.png"), 1);
    EXPECT_TRUE(FormBGMap->isVisible());
    // The name the window opened with stays a choice though its file has gone.
    FormBGMap->edfilename->setText(QString::fromStdString(Program + "missing.jpg"));
    FormBGMap->Button2->click();
    EXPECT_FALSE(FormBGMap->isVisible());
}
