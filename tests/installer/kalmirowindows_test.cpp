#include "tests/packager/packtesthelp.h"
#include "tests/editor/windowfit.h"
#include "tests/platform/filesizelimit.h"

#include "installer/kalmirobvefolder.h"
#include "installer/kalmirocopy.h"
#include "installer/kalmiroinstall.h"
#include "installer/kalmiromain.h"
#include "installer/kalmirowait.h"

#include "platform/gui/dialogs.h"
#include "platform/registry.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QEventLoop>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace packtest;

namespace {

// A package's unpacked files in a folder of their own, a registry of the
// test's own, and every question answered and noted.
class KalmiroWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRegistryFolder(Dir / "reg");
        Source = Dir / "unpacked/";
        WriteFile(Source + "route.ini", "[Route]\r\nName=Test Line\r\nAuthor=Ann\r\nHomepage=\r\n");
        WriteFile(Source + "description.dat", "First line\r\nSecond line\r\n");
        WriteFile(Source + "credits.dat", "Credit one\r\nCredit two\r\n");
        WriteFile(Source + "noscreen.bmp", SmallBitmap(6, 4, 128));
        Bve = Dir / "bve";
        fs::create_directories(Bve);
    }
    void TearDown() override { SetRegistryFolder(""); }

    void SetRegistryBveFolder(const std::string& folder)
    {
        TRegistry r(THive::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(r.OpenKey("Software\\Velkast", true));
        r.WriteString("Bve Folder", folder);
    }

    TDialogAnswer Answer(const TDialogRequest& request)
    {
        Requests.push_back(request);
        TDialogAnswer answer;
        if (request.Kind == TDialogKind::MessageBox)
            answer.Result = mrOk;
        if (auto* dialog = qobject_cast<TKalmiro_BveFolder*>(request.Window)) {
            if (!FolderAnswer.empty()) {
                dialog->SetFolder(FolderAnswer);
                dialog->OKButton->click();
                answer.Result = mrOk;
            }
        }
        return answer;
    }

    // Runs an installation of Source into Bve, the copy at once.
    void RunInstall(TKalmiro_Install& install)
    {
        install.InstallSourceDir = Source;
        install.SetBvePath(Bve);
        install.Timer1Timer();
    }

    // Installs a package of one file (Data at File below Source), listed as
    // List says; the closing message.
    std::string InstallOne(const std::string& List, const std::string& File, const std::string& Data)
    {
        WriteFile(Source + "files.dat", List);
        WriteFile(Source + File, Data);
        TKalmiro_Install install;
        RunInstall(install);
        return LastMessage();
    }

    static std::ptrdiff_t Entries(const std::string& folder)
    {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    }

    int Count(TDialogKind kind) const
    {
        int n = 0;
        for (const auto& r : Requests)
            n += r.Kind == kind;
        return n;
    }

    std::string LastMessage() const
    {
        for (auto it = Requests.rbegin(); it != Requests.rend(); ++it)
            if (it->Kind == TDialogKind::MessageBox)
                return it->Text;
        return {};
    }

    ScratchDir Dir;
    std::string Source;
    std::string Bve;
    std::string FolderAnswer;
    std::vector<TDialogRequest> Requests;
    TScopedDialogResponder Responder{[this](const TDialogRequest& r) { return Answer(r); }};
};

struct TUnmount {
    std::string Path;
    ~TUnmount() { ::umount2(Path.c_str(), MNT_DETACH); }
};

class EveryWindowShowsItsButtonsAt800x600 : public KalmiroWindows,
                                            public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(EveryWindowShowsItsButtonsAt800x600, Installer)
{
    SetRegistryBveFolder(Bve);
    const std::string name = GetParam();
    std::unique_ptr<QWidget> window;
    if (name == "Kalmiro_Main") {
        // A long description scrolls instead of pushing the buttons off the screen.
        std::string description;
        for (int i = 1; i <= 30; ++i)
            description += "Line " + std::to_string(i) + " of the route's description\r\n";
        WriteFile(Source + "description.dat", description);
        // A name of 127 characters, most of them one word, wraps or ends in "…".
        WriteFile(Source + "route.ini", "[Route]\r\nName=Long " + std::string(122, 'W') + "\r\n");
        auto main = std::make_unique<TKalmiro_Main>();
        ASSERT_TRUE(main->FormCreate(Source));
        window = std::move(main);
    } else if (name == "Kalmiro_BveFolder") {
        window = std::make_unique<TKalmiro_BveFolder>();
    } else if (name == "Kalmiro_Install") {
        window = std::make_unique<TKalmiro_Install>();
    } else {
        window = std::make_unique<TKalmiro_Wait>(0);
    }
    windowfit::ExpectButtonsShown(window.get());
    // The whole name as the hint, on lines that fit the screen too.
    if (auto* label = window->findChild<QLabel*>("Route_Name")) {
        label->grab();
        ASSERT_FALSE(label->toolTip().isEmpty());
        for (const QString& line : label->toolTip().split('\n'))
            EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), windowfit::ScreenWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowShowsItsButtonsAt800x600,
                         ::testing::Values("Kalmiro_Wait", "Kalmiro_Main", "Kalmiro_BveFolder", "Kalmiro_Install"),
                         [](const auto& info) { return info.param; });

TEST_F(KalmiroWindows, MainWindowShowsThePackageTexts)
{
    SetRegistryBveFolder(Bve);
    TKalmiro_Main main;
    ASSERT_TRUE(main.FormCreate(Source));
    EXPECT_EQ(Count(TDialogKind::ModalWindow), 0);
    EXPECT_EQ(main.BvePath(), Bve);
    EXPECT_EQ(main.Route_Name->text(), "Test Line");
    EXPECT_EQ(main.Route_Author->text(), "by Ann");
    EXPECT_EQ(main.Route_Description->text(), "First line\nSecond line\n");
    EXPECT_EQ(main.Credits->toPlainText(), "Credit one\nCredit two\n");
    // An empty home page stays hidden; without Image the packaged
    // noscreen.bmp is shown.
    EXPECT_TRUE(main.Route_Homepage->isHidden());
    EXPECT_FALSE(main.Route_Image->pixmap().isNull());
    EXPECT_EQ(main.Route_Image->pixmap().width(), 6);
}

TEST_F(KalmiroWindows, MissingKeysTakeTheirDefaults)
{
    SetRegistryBveFolder(Bve);
    WriteFile(Source + "route.ini", "[Route]\r\nImage=c:\\pics\\logo.bmp\r\n");
    WriteFile(Source + "logo.bmp", SmallBitmap(9, 5, 1));
    TKalmiro_Main main;
    ASSERT_TRUE(main.FormCreate(Source));
    EXPECT_EQ(main.Route_Name->text(), "Unknown route");
    EXPECT_EQ(main.Route_Author->text(), "by Unknown");
    EXPECT_FALSE(main.Route_Homepage->isHidden());
    EXPECT_EQ(main.Route_Homepage->text(), "Unknown");
    EXPECT_EQ(main.Route_Image->pixmap().width(), 9);
}

TEST_F(KalmiroWindows, RouteWithoutPictureShowsThePackagedOne)
{
    SetRegistryBveFolder(Bve);
    WriteFile(Source + "route.ini", "[Route]\r\nName=N\r\nImage=\r\n");
    TKalmiro_Main main;
    ASSERT_TRUE(main.FormCreate(Source));
    EXPECT_EQ(main.Route_Image->pixmap().width(), 6);
}

TEST_F(KalmiroWindows, MissingPackageFilesEndTheProgram)
{
    SetRegistryBveFolder(Bve);
    fs::remove(Source + "credits.dat");
    TKalmiro_Main a;
    EXPECT_FALSE(a.FormCreate(Source));
    EXPECT_EQ(LastMessage(), "Problems during reading credits file " + Source +
                                 "credits.dat. The program won't continue.");
    fs::remove(Source + "description.dat");
    TKalmiro_Main b;
    EXPECT_FALSE(b.FormCreate(Source));
    EXPECT_EQ(LastMessage(), "Problems during reading description file " + Source +
                                 "description.dat. The program won't continue.");
    fs::remove(Source + "route.ini");
    TKalmiro_Main c;
    EXPECT_FALSE(c.FormCreate(Source));
    EXPECT_EQ(LastMessage(), "Problems during reading ini file " + Source + "route.ini. The program won't continue.");
}

TEST_F(KalmiroWindows, FolderIsAskedWhenTheRegistryHasNone)
{
    FolderAnswer = Bve;
    TKalmiro_Main main;
    ASSERT_TRUE(main.FormCreate(Source));
    EXPECT_EQ(Count(TDialogKind::ModalWindow), 1);
    EXPECT_EQ(main.BvePath(), Bve);
    TRegistry r(THive::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKey("Software\\Velkast", false));
    EXPECT_EQ(r.ReadString("BVE Folder"), Bve);
    // Just chosen, the folder is not asked for again when the window shows.
    main.show();
    QApplication::processEvents();
    EXPECT_EQ(Count(TDialogKind::ModalWindow), 1);
}

TEST_F(KalmiroWindows, FolderIsAskedAgainWithoutBveExe)
{
    SetRegistryBveFolder(Bve);
    {
        TKalmiro_Main main;
        ASSERT_TRUE(main.FormCreate(Source));
        main.show();
        QApplication::processEvents();
        EXPECT_EQ(Count(TDialogKind::ModalWindow), 1);
        // Cancelled: the folder stays.
        EXPECT_EQ(main.BvePath(), Bve);
    }
    WriteFile(Bve + "/BVE.EXE", "");
    Requests.clear();
    TKalmiro_Main main;
    ASSERT_TRUE(main.FormCreate(Source));
    main.show();
    QApplication::processEvents();
    EXPECT_EQ(Count(TDialogKind::ModalWindow), 0);
    // A simulator folder without "bve.exe" is known by its railway folder.
    fs::remove(Bve + "/BVE.EXE");
    fs::create_directories(Bve + "/Railway");
    TKalmiro_Main third;
    ASSERT_TRUE(third.FormCreate(Source));
    third.show();
    QApplication::processEvents();
    EXPECT_EQ(Count(TDialogKind::ModalWindow), 0);
}

namespace {

void StageRoute(const std::string& source)
{
    WriteFile(source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\route\\r\\r.csv\r\n"
                                    "\\railway\\route\\r\\missing.csv\r\n");
    WriteFile(source + "railway/object/r/a.b3d", "object");
    WriteFile(source + "railway/route/r/r.csv", "route");
}

} // namespace

TEST_F(KalmiroWindows, MissingFileInstallsNothingAndIsNamed)
{
    StageRoute(Source);
    WriteFile(Bve + "/railway/route/r/r.csv", "old version");
    TKalmiro_Install install;
    RunInstall(install);
    // Every line is checked before anything is written.
    EXPECT_EQ(LastMessage(), "Problems during the installation of the route. The program won`t continue. "
                             "Error message: The package lacks the file \\railway\\route\\r\\missing.csv\r\n"
                             "The route was not installed.");
    EXPECT_FALSE(Exists(Bve + "/railway/object"));
    EXPECT_EQ(ReadFile(Bve + "/railway/route/r/r.csv"), "old version");
    // A folder that is no private unpack folder is left as it is.
    EXPECT_TRUE(Exists(Source + "railway/route/r/r.csv"));
}

TEST_F(KalmiroWindows, OneLineListGivesProgressMaximumZero)
{
    WriteFile(Source + "files.dat", "\\railway\\route\\r\\r.csv\r\n");
    WriteFile(Source + "railway/route/r/r.csv", "route");
    WriteFile(Bve + "/railway/route/r/r.csv", "old version");
    TKalmiro_Install install;
    RunInstall(install);
    EXPECT_EQ(install.ShowProgress->maximum(), 0);
    EXPECT_EQ(ReadFile(Bve + "/railway/route/r/r.csv"), "route");
    EXPECT_EQ(LastMessage(), "Route installed sucessfully");
}

TEST_F(KalmiroWindows, AFileThatCannotBeWrittenTakesBackWhatWasChanged)
{
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\object\\s\\b.b3d\r\n"
                                    "\\railway\\route\\r\\r.csv\r\n");
    WriteFile(Source + "railway/object/r/a.b3d", "object");
    WriteFile(Source + "railway/object/s/b.b3d", "object b");
    WriteFile(Source + "railway/route/r/r.csv", "route");
    // The route installed before, one object edited by the player.
    WriteFile(Bve + "/railway/object/s/b.b3d", "edited by the player");
    fs::create_directories(Bve + "/railway/route/r/r.csv"); // a folder where the file goes
    TKalmiro_Install install;
    RunInstall(install);
    EXPECT_NE(LastMessage().find("Error message: Cannot write \"" + Bve + "/railway/route/r/r.csv\": Is a directory"),
              std::string::npos)
        << LastMessage();
    for (const auto& r : Requests)
        EXPECT_NE(r.Text, "Route installed sucessfully");
    // The object file and the folders made for it are gone again; the file
    // it replaced is back, and nothing else stays beside it.
    EXPECT_FALSE(Exists(Bve + "/railway/object/r"));
    EXPECT_EQ(ReadFile(Bve + "/railway/object/s/b.b3d"), "edited by the player");
    EXPECT_EQ(Entries(Bve + "/railway/object/s"), 1);
    EXPECT_TRUE(Exists(Bve + "/railway/route/r/r.csv"));

    // Installed whole, the route replaces the file and keeps nothing aside.
    EXPECT_EQ(InstallOne("\\railway\\object\\s\\b.b3d\r\n", "railway/object/s/b.b3d", "object b"),
              "Route installed sucessfully");
    EXPECT_EQ(ReadFile(Bve + "/railway/object/s/b.b3d"), "object b");
    EXPECT_EQ(Entries(Bve + "/railway/object/s"), 1);

    // A file the player write-protected is not replaced, whoever installs.
    fs::permissions(Bve + "/railway/object/s/b.b3d", fs::perms::owner_read);
    WriteFile(Source + "railway/object/s/b.b3d", "object b, new");
    TKalmiro_Install third;
    RunInstall(third);
    EXPECT_NE(LastMessage().find("b.b3d\": it is write-protected"), std::string::npos) << LastMessage();
    EXPECT_EQ(ReadFile(Bve + "/railway/object/s/b.b3d"), "object b");
}

// A failed installation takes back what it changed behind a link out of the
// BVE folder (a route folder on another disk) the way it reached it there.
TEST_F(KalmiroWindows, FailedInstallationTakesBackBehindALink)
{
    const std::string outside = Dir / "elsewhere/";
    WriteFile(outside + "a.b3d", "player's a");
    fs::create_directories(Bve + "/railway/route/r.csv"); // a folder where the last file goes
    fs::create_directory_symlink(outside, Bve + "/railway/object");
    WriteFile(Source + "files.dat", "\\railway\\object\\a.b3d\r\n\\railway\\object\\n\\b.b3d\r\n"
                                    "\\railway\\route\\r.csv\r\n");
    WriteFile(Source + "railway/object/a.b3d", "new a");
    WriteFile(Source + "railway/object/n/b.b3d", "new b");
    WriteFile(Source + "railway/route/r.csv", "route");
    TKalmiro_Install install;
    RunInstall(install);
    const std::string end = "Is a directory\r\nThe route was not installed.";
    EXPECT_EQ(LastMessage().substr(LastMessage().size() - std::min(LastMessage().size(), end.size())), end)
        << LastMessage();
    EXPECT_EQ(ReadFile(outside + "a.b3d"), "player's a");
    EXPECT_EQ(Entries(outside), 1);
}

// A full disk is named as such, with the file, and the file the copy would
// have replaced stays as it was.
TEST_F(KalmiroWindows, FullDiskIsNamed)
{
    const std::string small = Dir / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    TUnmount unmount{small};
    WriteFile(Source + "files.dat", "\\railway\\route\\r\\r.csv\r\n");
    WriteFile(Source + "railway/route/r/r.csv", std::string(8 << 20, 'r'));
    WriteFile(small + "/railway/route/r/r.csv", "old");
    TRouteCopy copy(Source, small);
    copy.Prepare();
    std::string message;
    try {
        copy.Install(0);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Cannot write \"" + small + "/railway/route/r/r.csv\": No space left on device");
    EXPECT_TRUE(copy.RollBack());
    EXPECT_EQ(ReadFile(small + "/railway/route/r/r.csv"), "old");
    EXPECT_EQ(Entries(small + "/railway/route/r"), 1);
}

// Across file systems a file is copied; a copy that fails (a file size
// limit stands in for a full disk) leaves the file it would replace as it was.
TEST_F(KalmiroWindows, FailedCopyAcrossFileSystemsKeepsTheExistingFile)
{
    std::string other = "/dev/shm/kalmiro-testXXXXXX";
    struct stat a {}, b {};
    if (!::mkdtemp(other.data()))
        GTEST_SKIP() << "no /dev/shm";
    if (::stat(other.c_str(), &a) != 0 || ::stat(Bve.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "no second file system";
    }
    WriteFile(other + "/files.dat", "\\railway\\route\\r\\r.csv\r\n");
    WriteFile(other + "/railway/route/r/r.csv", std::string(1 << 20, 'n'));
    WriteFile(Bve + "/railway/route/r/r.csv", "old");
    TRouteCopy copy(other, Bve);
    copy.Prepare();
    {
        TFileSizeLimit full(64 * 1024);
        EXPECT_THROW(copy.Install(0), std::runtime_error);
    }
    EXPECT_TRUE(copy.RollBack());
    EXPECT_TRUE(ReadFile(Bve + "/railway/route/r/r.csv") == "old");
    EXPECT_EQ(Entries(Bve + "/railway/route/r"), 1);

    // A name as long as a name can be is copied as well.
    const std::string longName(250, 'l');
    WriteFile(other + "/files.dat", "\\railway\\route\\r\\" + longName + "\r\n");
    WriteFile(other + "/railway/route/r/" + longName, "new");
    TRouteCopy again(other, Bve);
    again.Prepare();
    EXPECT_NO_THROW(again.Install(0));
    fs::remove_all(other);
    EXPECT_EQ(ReadFile(Bve + "/railway/route/r/" + longName), "new");
}

TEST_F(KalmiroWindows, EmptyOrHugeListsAndCancelInstallNothing)
{
    StageRoute(Source);
    TKalmiro_Install empty;
    WriteFile(Source + "files.dat", "");
    RunInstall(empty);
    EXPECT_NE(LastMessage().find("The package holds no files to install."), std::string::npos) << LastMessage();
    EXPECT_NE(empty.ShowProgress->value(), empty.ShowProgress->maximum());

    // A line longer than any path, and more lines than the package has
    // files, are refused before a folder is made.
    TRouteCopy longLine(Source, Bve);
    WriteFile(Source + "files.dat", "\\railway\\a.b3d\r\n\\railway\\" + std::string(50000, 'x') + "\r\n");
    try {
        longLine.Prepare();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "files.dat holds a line longer than a path may be (50009 characters).");
    }
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "\\railway\\object\\r\\a.b3d\r\n";
    WriteFile(Source + "files.dat", many);
    TRouteCopy manyLines(Source, Bve);
    EXPECT_THROW(manyLines.Prepare(), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(Bve));

    // Escape while the files are copied: they are taken back.
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\route\\r\\r.csv\r\n");
    TKalmiro_Install install;
    QTimer::singleShot(0, &install, [&install] { install.reject(); });
    RunInstall(install);
    EXPECT_EQ(LastMessage(), "The installation was cancelled.\r\nThe route was not installed.");
    EXPECT_TRUE(fs::is_empty(Bve));

    // Ended by a signal, the program leaves no message waiting for a click.
    StageRoute(Source);
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\route\\r\\r.csv\r\n");
    const std::size_t asked = Requests.size();
    TKalmiro_Install signalled;
    QTimer::singleShot(0, &signalled, [&signalled] { signalled.Cancel(true); });
    RunInstall(signalled);
    EXPECT_EQ(Requests.size(), asked);
    EXPECT_TRUE(fs::is_empty(Bve));
}

TEST_F(KalmiroWindows, FolderTreeOpensAtTheProposedFolder)
{
    // Deep enough below a folder of many entries that the tree must scroll.
    const std::string folder = Dir / "games/bve/sim";
    fs::create_directories(folder + "/railway");
    for (int i = 0; i < 60; ++i)
        fs::create_directories(Dir / ("a" + std::to_string(100 + i)));
    TKalmiro_BveFolder dialog;
    dialog.SetFolder(folder);
    dialog.show();
    QTreeView* tree = dialog.DirectoryBox1;
    auto* model = static_cast<QFileSystemModel*>(tree->model());
    auto shown = [&] {
        const QModelIndex index = model->index(QString::fromStdString(folder));
        return tree->currentIndex() == index && tree->viewport()->rect().contains(tree->visualRect(index));
    };
    for (int i = 0; i < 100 && !shown(); ++i) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_TRUE(shown());
    EXPECT_EQ(dialog.SelectedDir(), folder);
}

TEST_F(KalmiroWindows, SecondInstallationIntoTheFolderIsRefusedAndChangesNothing)
{
    StageRoute(Source);
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\route\\r\\r.csv\r\n");
    WriteFile(Bve + "/railway/route/r/r.csv", "old version");
    TRouteCopy first(Source, Bve);
    first.Prepare();
    first.Install(0);
    TKalmiro_Install second;
    RunInstall(second);
    EXPECT_NE(LastMessage().find("Another installation into \"" + Bve + "\" is running"), std::string::npos)
        << LastMessage();
    EXPECT_EQ(ReadFile(Bve + "/railway/route/r/r.csv"), "old version");
    EXPECT_EQ(ReadFile(Bve + "/railway/object/r/a.b3d"), "object");
    first.Install(1);
    first.Commit();
    EXPECT_EQ(ReadFile(Bve + "/railway/route/r/r.csv"), "route");
    EXPECT_EQ(Entries(Bve), 1);
    EXPECT_EQ(Entries(Bve + "/railway/route/r"), 1);
}

// An installation killed on its way: the next one, of any package, first
// puts back what it replaced and removes what it added.
TEST_F(KalmiroWindows, NextInstallationTakesBackOneThatWasKilled)
{
    StageRoute(Source);
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\route\\r\\r.csv\r\n");
    WriteFile(Bve + "/railway/object/r/a.b3d", "edited by the player");
    // The names an earlier version gave its own files are no longer used.
    const std::string oldPart = Bve + "/railway/object/r/.kalmiro" + std::to_string(::getpid());
    WriteFile(oldPart, "a file of somebody else");
    WriteFile(oldPart + ".0", "another one");
    {
        TRouteCopy killed(Source, Bve);
        killed.Prepare();
        killed.Install(0);
        killed.Install(1);
    }
    EXPECT_EQ(InstallOne("\\railway\\object\\s\\b.b3d\r\n", "railway/object/s/b.b3d", "object b"),
              "An earlier installation into this folder had been stopped on its way and was taken back (1 file put "
              "back, 1 removed).\r\nRoute installed sucessfully");
    EXPECT_EQ(ReadFile(Bve + "/railway/object/r/a.b3d"), "edited by the player");
    EXPECT_EQ(ReadFile(oldPart), "a file of somebody else");
    EXPECT_EQ(ReadFile(oldPart + ".0"), "another one");
    EXPECT_EQ(Entries(Bve + "/railway/object/r"), 3);
    EXPECT_FALSE(Exists(Bve + "/railway/route"));
    EXPECT_EQ(ReadFile(Bve + "/railway/object/s/b.b3d"), "object b");
    EXPECT_EQ(Entries(Bve), 1);
}

// Names that differ in letter case only are one file, whether it exists or not.
TEST_F(KalmiroWindows, NamesThatDifferInCaseAreOneFile)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        fs::remove_all(Bve);
        if (existing)
            WriteFile(Bve + "/railway/object/r/a.b3d", "old");
        EXPECT_EQ(InstallOne("\\railway\\object\\r\\a.b3d\r\n\\railway\\Object\\R\\A.b3d\r\n",
                             "railway/object/r/a.b3d", "object"),
                  "Route installed sucessfully");
        EXPECT_EQ(ReadFile(Bve + "/railway/object/r/a.b3d"), "object");
        EXPECT_EQ(Entries(Bve + "/railway"), 1);
        EXPECT_EQ(Entries(Bve + "/railway/object/r"), 1);
    }
}

// Taking back a killed installation leaves what the player made or changed
// since (a file where it added or replaced one, a file edited in place) and
// names it; what is still as the installation left it is taken back.
TEST_F(KalmiroWindows, TakingBackLeavesThePlayersLaterFiles)
{
    const std::string o = Bve + "/railway/object/r/";
    std::string list;
    for (const std::string f : {"a", "b", "c", "d", "e"}) {
        list += "\\railway\\object\\r\\" + f + ".b3d\r\n";
        WriteFile(Source + "railway/object/r/" + f + ".b3d", "v2 " + f);
    }
    WriteFile(Source + "files.dat", list);
    WriteFile(o + "a.b3d", "v1 a");
    WriteFile(o + "d.b3d", "v1 d");
    {
        TRouteCopy killed(Source, Bve);
        killed.Prepare();
        WriteFile(o + "d.b3d", "v1 d, edited while it ran"); // before its turn
        for (std::size_t i = 0; i < killed.Count(); ++i)
            killed.Install(i);
    }
    fs::remove(o + "a.b3d");
    WriteFile(o + "a.b3d", "player's a");
    // As unzip writes a file again: the same bytes and time, often under
    // the number the system gave the file it removed.
    const auto time = fs::last_write_time(o + "b.b3d");
    fs::remove(o + "b.b3d");
    WriteFile(o + "b.b3d", "v2 b");
    fs::last_write_time(o + "b.b3d", time);
    std::ofstream(o + "c.b3d", std::ios::app) << " edited";
    const std::string message = InstallOne("\\railway\\object\\s\\s.b3d\r\n", "railway/object/s/s.b3d", "s");
    EXPECT_EQ(ReadFile(o + "a.b3d"), "player's a");
    EXPECT_EQ(ReadFile(o + "b.b3d"), "v2 b");
    EXPECT_EQ(ReadFile(o + "c.b3d"), "v2 c edited");
    EXPECT_EQ(ReadFile(o + "d.b3d"), "v1 d, edited while it ran");
    EXPECT_FALSE(Exists(o + "e.b3d"));
    EXPECT_EQ(Entries(o), 5); // and the version of a.b3d it had replaced
    EXPECT_NE(message.find("(1 file put back, 1 removed). 3 files it names were made or changed since it began and "
                           "were left as they are, such as \"" + o + "a.b3d\". The file \"" + o + ".kalmiro-"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(", the one it had replaced, was kept there; delete it when you no longer need it.\r\nRoute"),
              std::string::npos)
        << message;
}

// Journals the installer did not write here, and lines naming what it never
// made, change nothing: no file behind a link out of the folder, no name of
// another token, no file of the player's.
TEST_F(KalmiroWindows, PlantedJournalsChangeNothing)
{
    const std::string outside = Dir / "outside/", mine = Bve + "/railway/route/mine/";
    const std::vector<std::string> files{outside + "o.csv", outside + "p.csv", outside + ".kalmiro-abcdefghij-k1",
                                         mine + "mine.csv", mine + ".kalmiro-x-notes.txt"};
    for (const std::string& f : files)
        WriteFile(f, f);
    fs::create_directory_symlink(outside, Bve + "/railway/route/link");
    auto id = [](const std::string& f) {
        struct statx st {};
        ::statx(AT_FDCWD, f.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st);
        return std::to_string(st.stx_ino) + "," + std::to_string(st.stx_size) + "," +
               std::to_string(st.stx_mtime.tv_sec * 1000000000LL + st.stx_mtime.tv_nsec) + "," +
               std::to_string(st.stx_btime.tv_sec * 1000000000LL + st.stx_btime.tv_nsec);
    };
    const std::string lines = "Added=\\railway\\route\\link\\o.csv\r\nNew0=" + id(outside + "o.csv") +
                              "\r\nReplaced=\\railway\\route\\link\\p.csv\r\nKept1=" +
                              id(outside + ".kalmiro-abcdefghij-k1") +
                              "\r\nAdded=\\railway\\route\\mine\\mine.csv\r\n"
                              "Added=\\railway\\route\\mine\\.kalmiro-x-notes.txt\r\nBegin\r\n";
    // Of an earlier version; as this one writes them; writable by others.
    WriteFile(Bve + "/.kalmiro-journal", "Token=x\r\n" + lines);
    for (const std::string token : {"abcdefghij", "klmnopqrst"}) {
        const std::string journal = Bve + "/.kalmiro-" + token + "-journal";
        WriteFile(journal, "");
        WriteFile(journal, "Journal=" + id(journal).substr(0, id(journal).find(',')) + "\r\nToken=" + token +
                               "\r\n" + lines + (token[0] == 'k' ? "New2=" + id(mine + "mine.csv") : ""));
    }
    fs::permissions(Bve + "/.kalmiro-klmnopqrst-journal", fs::perms::all);
    const std::string message = InstallOne("\\railway\\object\\s\\b.b3d\r\n", "railway/object/s/b.b3d", "b");
    for (const std::string& f : files)
        EXPECT_EQ(ReadFile(f), f);
    EXPECT_NE(message.find(".kalmiro-journal\" was left as it is"), std::string::npos) << message;
    EXPECT_NE(message.find(".kalmiro-klmnopqrst-journal\" was left as it is"), std::string::npos) << message;
    EXPECT_NE(message.find("files it names lie behind a link and were left as they are, such as \"" + Bve +
                           "/railway/route/link/o.csv\"; a file it had replaced there lies beside it under a "
                           "name that begins \".kalmiro-abcdefghij-\"."),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Route installed sucessfully"), std::string::npos) << message;
}

// A list naming a folder of the installer's own is refused before anything
// changes; odd entries under its names (a journal that is a folder, a stray
// kept file) stop no later installation.
TEST_F(KalmiroWindows, OwnNamesNeverBlockInstallations)
{
    EXPECT_EQ(InstallOne("\\.kalmiro-journal\\x.b3d\r\n", ".kalmiro-journal/x.b3d", "x"),
              "Problems during the installation of the route. The program won`t continue. Error message: files.dat "
              "names a file of the installer's own: \\.kalmiro-journal\\x.b3d\r\nThe route was not installed.");
    EXPECT_TRUE(fs::is_empty(Bve));
    fs::create_directories(Bve + "/.kalmiro-journal");
    fs::create_directories(Bve + "/.kalmiro-0123456789-journal");
    WriteFile(Bve + "/railway/object/r/.kalmiro-abcdefghij-k0.part", "stray");
    EXPECT_EQ(InstallOne("\\railway\\object\\r\\a.b3d\r\n", "railway/object/r/a.b3d", "a"),
              "Route installed sucessfully");
    EXPECT_EQ(ReadFile(Bve + "/railway/object/r/.kalmiro-abcdefghij-k0.part"), "stray");
}

// A file another user put under a name of a killed installation's own (the
// BVE folder shared) is none of the installation's: it stays.
TEST_F(KalmiroWindows, AnotherUsersFileUnderAnOwnNameStays)
{
    const std::string r = Bve + "/railway/object/r/";
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n\\railway\\object\\r\\b.b3d\r\n");
    WriteFile(Source + "railway/object/r/a.b3d", "a");
    WriteFile(Source + "railway/object/r/b.b3d", "b");
    {
        TRouteCopy killed(Source, Bve);
        killed.Prepare();
        killed.Install(0);
    }
    std::string planted;
    for (const auto& entry : fs::directory_iterator(Bve))
        if (const std::string name = entry.path().filename().string(); name.rfind(".kalmiro-", 0) == 0)
            planted = r + name.substr(0, 19) + "-n1"; // ".kalmiro-<token>"
    WriteFile(planted, "another user's");
    if (::chown(planted.c_str(), ::geteuid() + 1, ::getegid()) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    EXPECT_EQ(InstallOne("\\railway\\object\\s\\s.b3d\r\n", "railway/object/s/s.b3d", "s"),
              "An earlier installation into this folder had been stopped on its way and was taken back (0 files put "
              "back, 1 removed).\r\nRoute installed sucessfully");
    EXPECT_FALSE(Exists(r + "a.b3d"));
    EXPECT_EQ(ReadFile(planted), "another user's");
}

// A BVE folder the player may not write, with a railway folder they may:
// the journal goes there, and a killed installation is taken back from it.
TEST_F(KalmiroWindows, BveFolderThatCannotBeWrittenWithARailwayFolderThatCan)
{
    Bve = Dir / "ro";
    fs::create_directories(Bve);
    if (::mount("tmpfs", Bve.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    TUnmount outer{Bve};
    fs::create_directories(Bve + "/Railway");
    ASSERT_EQ(::mount("tmpfs", (Bve + "/Railway").c_str(), "tmpfs", 0, "size=1m"), 0);
    TUnmount inner{Bve + "/Railway"};
    ASSERT_EQ(::mount("tmpfs", Bve.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    WriteFile(Source + "files.dat", "\\railway\\route\\r\\r.csv\r\n");
    WriteFile(Source + "railway/route/r/r.csv", "route");
    {
        TRouteCopy killed(Source, Bve);
        killed.Prepare();
        killed.Install(0);
    }
    EXPECT_EQ(InstallOne("\\railway\\object\\s\\b.b3d\r\n", "railway/object/s/b.b3d", "b"),
              "An earlier installation into this folder had been stopped on its way and was taken back (0 files put "
              "back, 1 removed).\r\nRoute installed sucessfully");
    EXPECT_EQ(ReadFile(Bve + "/Railway/object/s/b.b3d"), "b");
    EXPECT_EQ(Entries(Bve + "/Railway"), 1);
}

// An installation into a BVE folder's "railway" folder, running while
// another goes into the BVE folder itself: the other one leaves the running
// one's journal alone.
TEST_F(KalmiroWindows, RunningInstallationsJournalIsLeftToIt)
{
    const std::string outer = Bve;
    Bve = outer + "/railway";
    WriteFile(Source + "files.dat", "\\railway\\object\\r\\a.b3d\r\n");
    WriteFile(Source + "railway/object/r/a.b3d", "object");
    TRouteCopy running(Source, Bve);
    running.Prepare();
    running.Install(0);
    const auto journals = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(Bve))
            n += e.path().filename().string().rfind(".kalmiro-", 0) == 0;
        return n;
    };
    ASSERT_EQ(journals(), 1);
    Bve = outer;
    EXPECT_EQ(InstallOne("\\railway\\object\\s\\b.b3d\r\n", "railway/object/s/b.b3d", "b"),
              "Route installed sucessfully");
    Bve = outer + "/railway";
    EXPECT_EQ(journals(), 1);
    running.Commit();
    EXPECT_EQ(journals(), 0);
    EXPECT_EQ(ReadFile(Bve + "/railway/object/r/a.b3d"), "object");
}
