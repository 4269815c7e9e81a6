// The about box, the timetable window and the train browser.

#include "editor/formabout.h"
#include "editor/formoptions.h"
#include "editor/formtimetable.h"
#include "editor/formtrain.h"

#include "editor/formexport.h"
#include "editor/lnginisupp.h"
#include "editor/vclwidgets.h"
#include "platform/inifile.h"

#include "editortesthelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTime>
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The fixture writes a set.ini that points the options form at a Train folder under the test
// directory, so the train browser lists whatever the tests put in Bve/Train.
class ExportDlgWindowsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Bve = (Dir / "bve").string();
        fs::create_directories(Bve + "/Train");
        // The ini is written before the options form is created, because the form reads the folder
        // then. The assert confirms it did.
        PutFile("set.ini", "[Settings]\r\nBVE_Folder=" + Bve + "\r\n");
        CreateForm(FormOptions);
        ASSERT_EQ(FormOptions->BveFolder, Bve);
    }
    // Each train is a subfolder. An empty bmp or txt leaves that file out, which the picture and
    // description test relies on.
    void AddTrain(const std::string& name, const std::string& bmp = {}, const std::string& txt = {})
    {
        fs::create_directories(Bve + "/Train/" + name);
        if (!bmp.empty())
            std::ofstream(Bve + "/Train/" + name + "/train.bmp", std::ios::binary) << bmp;
        if (!txt.empty())
            std::ofstream(Bve + "/Train/" + name + "/train.txt", std::ios::binary) << txt;
    }
    // Encodes a 4 by 3 green image as BMP in memory, so a train picture can be written without a
    // fixture file.
    static std::string SmallBitmap()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return data.toStdString();
    }
    // Listing order from the file system is not fixed, so names are compared after sorting.
    std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string Bve;
};

} // namespace

TEST_F(ExportDlgWindowsTest, AboutBoxLinkColoursAndOpensTheAddress)
{
    TFormAbout* about = CreateForm(FormAbout);
    EXPECT_EQ(about->objectName(), "FormAbout");
    EXPECT_EQ(about->windowTitle(), "About Velkast...");
    EXPECT_EQ(about->GroupBox1->title(), "Object Library Contributors ");
    EXPECT_GT(about->ContributorsList->count(), 0);
    EXPECT_FALSE(IsTranslatable(about->lWebsite));
    EXPECT_EQ(about->lWebsite->cursor().shape(), Qt::PointingHandCursor);

    // Hovering turns the link red, and leaving turns it back to blue.
    about->lWebsiteMouseEnter();
    EXPECT_TRUE(about->lWebsite->styleSheet().contains("red"));
    about->lWebsiteMouseLeave();
    EXPECT_TRUE(about->lWebsite->styleSheet().contains("blue"));

    // The click reaches the responder as one ShellOpen request carrying WebAddress.
    about->lWebsiteClick();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TDialogKind::ShellOpen);
    EXPECT_EQ(Requests[0].File, TFormAbout::WebAddress);

    about->show();
    about->bClose->click();
    EXPECT_FALSE(about->isVisible());
}

TEST_F(ExportDlgWindowsTest, TimetableHeadingsTimesAndUpDownControls)
{
    TFormTimetable* tt = CreateForm(FormTimetable);
    tt->show();
    // Row 0 holds the headings Station, Arrival and Departure, and the station rows follow.
    EXPECT_EQ(tt->StringGrid1->rowCount(), 3);
    EXPECT_EQ(tt->StringGrid1->columnCount(), 3);
    EXPECT_EQ(tt->Cell(0, 0), "Station");
    EXPECT_EQ(tt->Cell(1, 0), "Arrival");
    EXPECT_EQ(tt->Cell(2, 0), "Departure");
    // The times carry no zone; the headings follow the translatable labels.
    EXPECT_EQ(tt->Cell(1, 1), tt->Cell(2, 1));
    // Formatting with the "t" pattern gives the time-zone text, and the time cells must not
    // contain it.
    EXPECT_FALSE(tt->Cell(1, 1).contains(QTime(0, 0).toString("t"))) << tt->Cell(1, 1).toStdString();
    EXPECT_EQ(tt->Cell(0, 1), "");
    tt->hide();
    // The headings are taken from the labels when the window is shown, so renaming lArrival while
    // hidden and showing again renames the column.
    tt->lArrival->setText("Ankunft");
    tt->show();
    EXPECT_EQ(tt->Cell(1, 0), "Ankunft");

    // The up-down control stands beside the cell's row, right of the grid
    // and whole inside the window.
    tt->StringGrid1SelectCell(1, 2);
    // Column 1 uses UpDown1 and column 2 uses UpDown2. Only one is visible at a time, at the
    // selected row's height.
    EXPECT_TRUE(tt->UpDown1->isVisible());
    EXPECT_FALSE(tt->UpDown2->isVisible());
    const int row2 = tt->UpDown1->y();
    EXPECT_EQ(tt->UpDown2->y(), row2);
    tt->StringGrid1SelectCell(2, 1);
    EXPECT_FALSE(tt->UpDown1->isVisible());
    EXPECT_TRUE(tt->UpDown2->isVisible());
    // Moving the selection from row 2 to row 1 raises the control by exactly one row height.
    EXPECT_EQ(row2 - tt->UpDown2->y(), tt->StringGrid1->rowHeight(1));
    EXPECT_GT(tt->UpDown2->x(), tt->StringGrid1->geometry().right());
    EXPECT_TRUE(tt->rect().contains(tt->UpDown2->geometry()));
    // Column 0, row 0: neither shown nor moved differently.
    const int row1 = tt->UpDown2->y();
    // Column 0 holds the station names, so selecting it leaves UpDown2 visible and where it was.
    tt->StringGrid1SelectCell(0, 0);
    EXPECT_TRUE(tt->UpDown2->isVisible());
    EXPECT_EQ(tt->UpDown2->y(), row1);
    // A click on the form hides both controls.
    tt->FormClick();
    EXPECT_FALSE(tt->UpDown1->isVisible());
    EXPECT_FALSE(tt->UpDown2->isVisible());
    tt->hide();
}

TEST_F(ExportDlgWindowsTest, TrainListHoldsPlainFoldersOnceEach)
{
    // Only ICE and Local should be listed. The hidden folder, the read-only folder, the plain file
    // and the symlink to ICE are left out.
    AddTrain("ICE");
    AddTrain("Local");
    AddTrain(".hidden");
    AddTrain("Locked");
    // Removing write permission makes the folder locked. It is given back at the end so the test
    // directory can be removed.
    fs::permissions(Bve + "/Train/Locked", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::ofstream(Bve + "/Train/readme.txt") << "not a train";
    fs::create_directory_symlink(Bve + "/Train/ICE", Bve + "/Train/Link");

    TFormTrain* trains = CreateForm(FormTrain);
    EXPECT_EQ(Sorted(trains->TrainNames()), (std::vector<std::string>{"ICE", "Local"}));
    trains->show();
    trains->hide();
    // Showing the window a second time must not add the names again.
    trains->show();
    EXPECT_EQ(trains->TrainList->count(), 2);
    trains->hide();
    fs::permissions(Bve + "/Train/Locked", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ExportDlgWindowsTest, TrainListWithoutBveFolderStaysEmpty)
{
    FormOptions->BveFolder.clear();
    TFormTrain* trains = CreateForm(FormTrain);
    EXPECT_EQ(trains->TrainList->count(), 0);
    EXPECT_EQ(TFormTrain::TrainFolder(), "");
}

TEST_F(ExportDlgWindowsTest, TrainPictureAndDescription)
{
    // The description's non-ASCII byte must come back as the same character in UTF-8, and CR LF as
    // a single line break.
    AddTrain("Loco", SmallBitmap(), "A fine \xE9lectrique\r\nloco");
    AddTrain("NoText", SmallBitmap());
    AddTrain("NoPicture", {}, "words");
    TFormTrain* trains = CreateForm(FormTrain);
    auto row = [&](const char* name) {
        auto items = trains->TrainList->findItems(name, Qt::MatchExactly);
        return items.isEmpty() ? -1 : trains->TrainList->row(items.first());
    };

    // TrainListClick takes a row index, so the helper finds each row by name.
    trains->TrainListClick(row("Loco"));
    EXPECT_TRUE(Requests.empty());
    EXPECT_FALSE(trains->Image1->pixmap().isNull());
    EXPECT_EQ(trains->Memo1->toPlainText(), QString::fromUtf8("A fine \xC3\xA9lectrique\nloco"));

    // A missing description: the file error, the picture already shown.
    trains->TrainListClick(row("NoText"));
    // The picture loads first, then the missing text raises one error that names train.txt.
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].MsgType, mtError);
    EXPECT_NE(Requests[0].Text.find("train.txt"), std::string::npos);

    // A missing picture stops before the description.
    trains->Memo1->clear();
    trains->TrainListClick(row("NoPicture"));
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_NE(Requests[1].Text.find("train.bmp"), std::string::npos);
    EXPECT_EQ(trains->Memo1->toPlainText(), "");
}

// Every text of these windows has its key in the shipped language file, with
// the same text, so translating changes nothing in English and adds nothing.
TEST_F(ExportDlgWindowsTest, ShippedLanguageFileCoversTheWindows)
{
    const std::string lng = std::string(VELKAST_SOURCE_DIR) + "/sample/program/english.lng";
    CreateForm(FormAbout);
    CreateForm(FormTimetable);
    CreateForm(FormTrain);
    CreateForm(FormExport);
    // For each form, the caption and every translatable component must have a key in the form's
    // section whose text equals what the window shows.
    for (QWidget* form : std::initializer_list<QWidget*>{FormAbout, FormTimetable, FormTrain, FormExport}) {
        const std::string section = form->objectName().toStdString();
        // The "<absent>" default makes a missing key fail instead of matching an empty text.
        EXPECT_EQ(IniReadString(lng, section, "_FormCaption", "<absent>"), QToAnsi(form->windowTitle()));
        int keys = 0;
        for (QObject* component : FormComponents(form)) {
            const auto kind = TLngINISupp::KindOf(component);
            if (kind == TLngINISupp::TComponentKind::None)
                continue;
            const std::string key = TLngINISupp::ComponentKey(component, kind);
            EXPECT_EQ(IniReadString(lng, section, key, "<absent>"), TLngINISupp::ComponentText(component, kind))
                << section << "." << key;
            ++keys;
        }
        // At least one key must be found, so a form with no translatable components cannot pass by
        // checking nothing.
        EXPECT_GT(keys, 0) << section;
    }
}
