// The export dialog end to end: a sample project exported into a temporary
// BVE folder and compared with the writer's golden files, the copied object
// files, the station choice, and every refusal (names, stations, BVE folder,
// failed copies, a simulator that is not there).

#include "editor/formexport.h"
#include "editor/formoptions.h"
#include "editor/formtracktypes.h"
#include "editor/formtrain.h"
#include "editor/vclwidgets.h"
#include "model/vlobject.h"

#include "startuptesthelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Golden files live in the source tree, and this one path is used both for the projects a test
// opens (.vlp) and for the expected writer output they are compared with.
std::string Golden(const std::string& name)
{
    return std::string(VELKAST_SOURCE_DIR) + "/tests/export/golden/" + name;
}

// A file that cannot be read fails the test through EXPECT_TRUE with its path in the message but
// does not stop it; the comparison that follows then runs on whatever data holds.
std::string Bytes(const std::string& path)
{
    std::string data;
    EXPECT_TRUE(ReadFileBytes(path, data)) << path;
    return data;
}

// Each test gets a fresh temporary folder from StartupTest, a copy of the sample object library
// under Program, a BVE folder with two train folders, and the option, track type, train and export
// forms created in that order.
class ExportDialogTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // ObjectsRoot is emptied for the test and put back in TearDown, so the value StartupTest
        // set is there again for the next test.
        SavedObjectsRoot = ObjectsRoot;
        ObjectsRoot.clear();
        // The export copies objects from this library copy, which is why the copied files are
        // later compared byte for byte with Program + "lib/".
        fs::copy(fs::path(VELKAST_SOURCE_DIR) / "sample/program/lib", Program + "lib",
                 fs::copy_options::recursive);
        // Two train folders make the train list offer two entries, so none is chosen until a test
        // picks one or removes a folder.
        Bve = (Dir / "bve").string();
        fs::create_directories(Bve + "/Train/train");
        fs::create_directories(Bve + "/Train/other");
        // set.ini must exist before FormOptions is created so that it reads this BVE folder; the
        // assertion stops the set-up if it did not.
        PutFile("set.ini", "[Settings]\r\nBVE_Folder=" + Bve + "\r\n");
        CreateForm(FormOptions);
        ASSERT_EQ(FormOptions->BveFolder, Bve);
        CreateForm(FormTrackTypes);
        CreateForm(FormTrain);
        CreateForm(FormExport);
        Form = FormExport;
    }
    void TearDown() override
    {
        // A handler set by a test may capture that test's locals by reference, so it is cleared
        // before those locals are gone.
        SetPackageHandler({});
        ObjectsRoot = SavedObjectsRoot;
        StartupTest::TearDown();
    }

    // An ASSERT inside a helper returns only from the helper, so a failed load leaves the form
    // without a project while the calling test goes on.
    void Open(const std::string& goldenProject)
    {
        ASSERT_TRUE(Project.LoadFromFile(Golden(goldenProject)));
        Form->Project = &Project;
        Form->show();
    }
    // findText gives -1 for a name that is not in the list, so an empty or unknown train leaves
    // the train list with no selection.
    void Choose(const std::string& train, const std::string& sub, const std::string& name)
    {
        Form->export_set_Trains->setCurrentIndex(Form->export_set_Trains->findText(QString::fromStdString(train)));
        Form->leSubdir->SetText(sub);
        Form->leRoutefilename->SetText(name);
    }
    // Exports "siding" as the golden run did: train "train", "route\route".
    void ExportSiding()
    {
        Open("siding.vlp");
        Choose("train", "route", "route");
        Form->ExportBtn->click();
        ASSERT_EQ(Form->ActivePage(), 2);
    }
    int Count(const std::string& key) const { return CountMessageKey(key); }
    // Paths are relative to folder with '/' separators; a folder that does not exist gives an
    // empty set rather than an iterator error.
    std::set<std::string> FilesBelow(const std::string& folder) const
    {
        std::set<std::string> files;
        if (!fs::exists(folder))
            return files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                files.insert(fs::relative(e.path(), folder).generic_string());
        return files;
    }
    // The golden list lines go through ToNativePath so they match FilesBelow's '/' paths, as the
    // later erase of "tracks/brown.b3d" relies on.
    std::set<std::string> ExpectedObjects() const
    {
        std::set<std::string> files;
        for (const std::string& line : SplitLines(Bytes(Golden("siding_filelist.txt"))))
            files.insert(ToNativePath(line));
        return files;
    }

    TFormExport* Form = nullptr;
    TVLProject Project;
    std::string Bve;
    std::string SavedObjectsRoot;
};

} // namespace

TEST_F(ExportDialogTest, ShowingFillsTheChoices)
{
    Open("siding.vlp");
    EXPECT_EQ(Form->ActivePage(), 0);
    ASSERT_EQ(Form->export_set_Routes->count(), 1);
    EXPECT_EQ(Form->export_set_Routes->currentText(), "ID1: Branch");
    EXPECT_EQ(Form->cbStartStation->count(), 2);
    EXPECT_EQ(Form->cbStartStation->currentText(), "A");
    EXPECT_EQ(Form->cbNextStation->currentText(), "B");
    EXPECT_EQ(Form->export_set_Trains->count(), 2);
    // With two trains offered, neither is chosen, so an export at once is refused with
    // texport_no_train.
    EXPECT_EQ(Form->export_set_Trains->currentIndex(), -1);
    Choose("", "route", "route");
    Form->ExportBtn->click(); // not without a train
    EXPECT_TRUE(Count("texport_no_train") == 1 && Form->ActivePage() == 0);
    Form->hide();
    // After the "other" folder is removed, showing the form again finds one train and selects it.
    fs::remove(Bve + "/Train/other");
    Form->show(); // the only one is chosen
    EXPECT_EQ(Form->export_set_Trains->currentText(), "train");
    EXPECT_EQ(Form->leSubdir->Text(), Project.RouteFilesSubDir);
    EXPECT_EQ(Form->leDepartureTime->Text(), "09:00");
    EXPECT_TRUE(Form->cbSmoothing->isChecked());
    EXPECT_FALSE(Form->bTimetable->isEnabled());
    // Without a package builder the choice is there but cannot be made.
    EXPECT_FALSE(Form->cbRunPackageWizard->isEnabled());
    Form->hide();
}

TEST_F(ExportDialogTest, StationListsNeverPickTheSameStationWhenThereIsAChoice)
{
    Open("siding.vlp");
    Form->cbStartStation->setCurrentIndex(1);
    Form->cbNextStation->setCurrentIndex(1);
    Form->cbStartStationChange();
    // Start and next both at index 1 (the last of two); changing the start moves next off it to
    // index 0.
    EXPECT_EQ(Form->cbNextStation->currentIndex(), 0); // wrapped from the last to the first
    Form->cbStartStation->setCurrentIndex(0);
    // Here the next station changed and now equals the start (0), so the start moves to 1.
    Form->cbNextStationChange();
    EXPECT_EQ(Form->cbStartStation->currentIndex(), 1);

    // Changing the route definition leaves both lists without a selection.
    Form->export_set_RoutesChange();
    EXPECT_EQ(Form->cbStartStation->currentIndex(), -1);
    EXPECT_EQ(Form->cbNextStation->currentIndex(), -1);
    Form->hide();
}

TEST_F(ExportDialogTest, DepartureTimesAndPlainNames)
{
    // Hours and minutes, with optional seconds, become seconds since midnight: "7:30" is 7*3600 +
    // 30*60 = 27000. Unparsable, out-of-range ("24:00"), incomplete or empty text falls back to 9
    // * 3600 = 32400.
    EXPECT_EQ(TFormExport::ParseDepartureTime("7:30"), 7 * 3600 + 30 * 60);
    EXPECT_EQ(TFormExport::ParseDepartureTime("23:59:30"), 23 * 3600 + 59 * 60 + 30);
    EXPECT_EQ(TFormExport::ParseDepartureTime("abc"), 9 * 3600);
    EXPECT_EQ(TFormExport::ParseDepartureTime("24:00"), 9 * 3600);
    EXPECT_EQ(TFormExport::ParseDepartureTime("7:"), 9 * 3600);
    EXPECT_EQ(TFormExport::ParseDepartureTime(""), 9 * 3600);

    EXPECT_TRUE(TFormExport::IsPlainName("My Route"));
    EXPECT_TRUE(TFormExport::IsPlainName("route.v2"));
    for (const char* bad : {"", ".", "..", " . ", "a/b", "a\\b", "/abs", "c:x", "a*", "x|y", "..\\..\\up"})
        EXPECT_FALSE(TFormExport::IsPlainName(bad)) << bad;
}

TEST_F(ExportDialogTest, PackageChoiceForcesTheCopy)
{
    // Any installed handler enables the package choice.
    SetPackageHandler([](const TPackageRequest&) {});
    EXPECT_TRUE(Form->cbRunPackageWizard->isEnabled());
    Form->cbCopyfiles->setChecked(false);
    Form->cbRunPackageWizard->setChecked(true);
    // Choosing the package forces the copy on and locks it; taking the choice back unlocks it but
    // leaves it checked.
    Form->cbRunPackageWizardClick();
    EXPECT_TRUE(Form->cbCopyfiles->isChecked());
    EXPECT_FALSE(Form->cbCopyfiles->isEnabled());
    Form->cbRunPackageWizard->setChecked(false);
    Form->cbRunPackageWizardClick();
    EXPECT_TRUE(Form->cbCopyfiles->isChecked());
    EXPECT_TRUE(Form->cbCopyfiles->isEnabled());
}

TEST_F(ExportDialogTest, ExportWritesTheGoldenRouteAndCopiesTheObjects)
{
    ExportSiding();
    // The streamed message is built only when the expectation fails, so front() is reached only
    // when Requests is not empty.
    EXPECT_TRUE(Requests.empty()) << Requests.front().Text;
    EXPECT_EQ(JoinLines(Form->RouteFileLines), Bytes(Golden("siding.csv")));
    EXPECT_EQ(Form->lbFilelist->count(), static_cast<int>(Form->FileListLines.size()));
    EXPECT_FALSE(Form->MemoStatus1->toPlainText().isEmpty());
    EXPECT_FALSE(Form->lCopy->isVisible());
    // The progress map shows the route.
    const QImage& map = Form->PaintBox1->Surface();
    bool drawn = false;
    for (int y = 0; y < map.height() && !drawn; ++y)
        for (int x = 0; x < map.width() && !drawn; ++x)
            drawn = (map.pixel(x, y) & 0xffffff) != 0xffffff;
    EXPECT_TRUE(drawn);

    // The route folder is filled only at Finish (bCloseClick), not during the export; after it the
    // dialog is hidden.
    Form->bCloseClick();
    EXPECT_TRUE(Requests.empty());
    EXPECT_FALSE(Form->isVisible());
    const std::string routeDir = Bve + "/railway/route/route/";
    EXPECT_EQ(Bytes(routeDir + "route.csv"), Bytes(Golden("siding.csv")));
    EXPECT_EQ(Bytes(routeDir + "route_credits.txt"), Bytes(Golden("siding_credits.txt")));
    // The route folder holds exactly the route file and its credits, nothing more.
    EXPECT_EQ(FilesBelow(routeDir), (std::set<std::string>{"route.csv", "route_credits.txt"}));
    EXPECT_EQ(FilesBelow(Bve + "/railway/object/route"), ExpectedObjects());
    for (const std::string& entry : ExpectedObjects())
        EXPECT_EQ(Bytes(Bve + "/railway/object/route/" + entry), Bytes(Program + "lib/" + entry)) << entry;
}

TEST_F(ExportDialogTest, SecondExportReplacesTheResults)
{
    ExportSiding();
    // The credits from the first export are kept so the second can be shown to produce the same
    // lines rather than adding to them.
    const TStrings firstCredits = Form->CreditsLines;
    Form->show();
    Choose("train", "route", "route");
    Form->ExportBtn->click();
    ASSERT_EQ(Form->ActivePage(), 2);
    EXPECT_EQ(Form->CreditsLines, firstCredits);
    EXPECT_EQ(JoinLines(Form->RouteFileLines), Bytes(Golden("siding.csv")));
    // The file list has as many entries as the golden list, so the second run replaced the first
    // list instead of appending to it.
    EXPECT_EQ(Form->lbFilelist->count(), static_cast<int>(ExpectedObjects().size()));
    Form->hide();
}

TEST_F(ExportDialogTest, NoExportWithoutTwoDifferentStations)
{
    Open("siding.vlp");
    Choose("train", "route", "route");
    // Rebuilding the station lists leaves both without a selection, which counts as no stations
    // chosen.
    Form->export_set_RoutesChange(); // no selection in either list
    Form->ExportBtn->click();
    EXPECT_EQ(Count("texport_no_stations"), 1);
    EXPECT_EQ(Form->ActivePage(), 0);
    EXPECT_TRUE(Form->RouteFileLines.empty());

    // The same index in both lists is refused with its own message, and nothing is written.
    Form->cbStartStation->setCurrentIndex(1);
    Form->cbNextStation->setCurrentIndex(1);
    Form->ExportBtn->click();
    EXPECT_EQ(Count("texport_same_station"), 1);
    EXPECT_EQ(Form->ActivePage(), 0);
    EXPECT_TRUE(Form->RouteFileLines.empty());

    // A route definition without stations offers none.
    for (TVLStation* s : Project.Stations)
        s->Lines.clear();
    Form->export_set_RoutesChange();
    EXPECT_EQ(Form->cbStartStation->count(), 0);
    EXPECT_EQ(Form->cbNextStation->count(), 0);
    Form->ExportBtn->click();
    EXPECT_EQ(Count("texport_no_stations"), 2);
    EXPECT_EQ(Form->ActivePage(), 0);
    Form->hide();
}

TEST_F(ExportDialogTest, OneStationIsOfferedOnBothSidesButRefused)
{
    Open("tiny.vlp");
    // With the second station deleted only one remains; it is offered in both lists.
    Project.Stations.Delete(1);
    Form->export_set_RoutesChange();
    ASSERT_EQ(Form->cbStartStation->count(), 1);
    Form->cbStartStation->setCurrentIndex(0);
    Form->cbNextStation->setCurrentIndex(0);
    // With one entry there is nowhere else to move the next station, so it stays on the start
    // station and the export is refused.
    Form->cbStartStationChange();
    EXPECT_EQ(Form->cbNextStation->currentIndex(), 0);
    Choose("train", "route", "route");
    Form->ExportBtn->click();
    EXPECT_EQ(Count("texport_same_station"), 1);
    EXPECT_EQ(Form->ActivePage(), 0);
    Form->hide();
}

TEST_F(ExportDialogTest, EmptyAndEscapingNamesAreRefused)
{
    Open("siding.vlp");
    Choose("train", "route", "");
    Form->ExportBtn->click();
    EXPECT_EQ(Count("texport_no_filename"), 1);
    Choose("train", "", "route");
    Form->ExportBtn->click();
    EXPECT_EQ(Count("texport_no_dir"), 1);

    // refusals rises by one for each pair, so every pair must add exactly one texport_bad_name
    // message and stay on the first page.
    int refusals = 0;
    for (auto [sub, name] : std::vector<std::pair<std::string, std::string>>{
             {"..", "route"}, {"../../etc", "route"}, {"route", "../escape"}, {Dir.string() + "/abs", "r"},
             {"route", "sub\\name"}, {"c:", "route"}}) {
        Choose("train", sub, name);
        Form->ExportBtn->click();
        EXPECT_EQ(Count("texport_bad_name"), ++refusals) << sub << " " << name;
        EXPECT_EQ(Form->ActivePage(), 0);
    }
    EXPECT_TRUE(Form->RouteFileLines.empty());
    // No refused name may create anything: no railway tree in the BVE folder and no escape.csv in
    // the test folder.
    EXPECT_FALSE(fs::exists(Bve + "/railway"));
    EXPECT_FALSE(fs::exists(Dir / "escape.csv"));
    Form->hide();
}

TEST_F(ExportDialogTest, EmptyBveFolderIsRefusedNotRooted)
{
    ExportSiding();
    // The folder is cleared after the export, so only Finish sees it empty.
    FormOptions->BveFolder.clear();
    Form->bCloseClick(); // the question to choose a folder is answered "No"
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].MsgType, mtWarning);
    EXPECT_TRUE(Form->isVisible()); // nothing done, the dialog stays
    // An empty folder must not be taken as the root: no route file may appear under "/railway".
    EXPECT_FALSE(fs::exists("/railway/route/route/route.csv"));
    EXPECT_FALSE(fs::exists(Bve + "/railway"));
    Form->hide();
}

TEST_F(ExportDialogTest, FailedCopiesAreReportedTogetherAndNotCalledSuccess)
{
    ExportSiding();
    // Removing two library files after the export makes their copies fail at Finish.
    fs::remove(Program + "lib/tracks/brown.b3d");
    fs::remove(Program + "lib/misc/tree1.b3d");
    Form->cbRunBVE->setChecked(true);
    Form->bCloseClick();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].MsgType, mtWarning);
    // Both failures come in one warning, each on its own line with a backslash path and the
    // system's reason.
    EXPECT_EQ(Requests[0].Text, GetMessageText("texport_copy_failed") +
                                    "tracks\\brown.b3d: No such file or directory.\r\n"
                                    "misc\\tree1.b3d: No such file or directory.\r\n");
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->lExportCompleted->text(), AnsiToQ(Trim(GetMessageText("texport_copy_failed"))));
    // The rest arrived; the simulator was not started on an incomplete route.
    std::set<std::string> expected = ExpectedObjects();
    expected.erase("tracks/brown.b3d");
    expected.erase("misc/tree1.b3d");
    EXPECT_EQ(FilesBelow(Bve + "/railway/object/route"), expected);
    Form->hide();
}

// The result page says the route is written only once Finish has written
// it: a route file kept at the question, a refused write and closing the
// window before Finish each say that it was not.
TEST_F(ExportDialogTest, ThePageSaysCompletedOnlyOnceTheRouteIsWritten)
{
    ExportSiding();
    auto says = [&](const char* key) { return Form->lExportCompleted->text() == AnsiToQ(Trim(GetMessageText(key))); };
    EXPECT_TRUE(says("texport_ready"));
    EXPECT_FALSE(Form->MemoStatus1->toPlainText().contains("Completed."));
    // The default answer refuses the close question, so the window stays with the route unwritten.
    Form->reject(); // answered No
    EXPECT_EQ(Count("texport_close_unwritten"), 1);
    EXPECT_TRUE(Form->isVisible());

    const std::string route = Bve + "/railway/route/route/route.csv";
    fs::create_directories(Bve + "/railway/route/route");
    // A file the window did not write stands in the route's place, so Finish asks before replacing
    // it.
    std::ofstream(route) << "mine";
    Form->bCloseClick(); // the replace question answered No
    EXPECT_EQ(CountMessages("route.csv already exists.\r\nDo you want to replace it?"), 1);
    EXPECT_TRUE(says("texport_not_written"));
    EXPECT_TRUE(Form->isVisible());

    // With the file read-only and the replace question answered Yes, the write fails, the reason
    // is reported and the file keeps "mine".
    fs::permissions(route, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Answer = [](const TDialogRequest&) { return TDialogAnswer{mrYes, {}}; };
    Form->bCloseClick();
    EXPECT_EQ(CountMessages(GetMessageText("texport_write_failed") + route + "\r\nThe file is write-protected."), 1);
    EXPECT_TRUE(says("texport_not_written"));
    EXPECT_FALSE(Form->MemoStatus1->toPlainText().contains("Completed."));
    EXPECT_EQ(Bytes(route), "mine");

    // Once writable, the golden route replaces it and only then does the page say completed and
    // the window close.
    fs::permissions(route, fs::perms::owner_write, fs::perm_options::add);
    Form->bCloseClick();
    EXPECT_EQ(Bytes(route), Bytes(Golden("siding.csv")));
    EXPECT_TRUE(says("texport_completed"));
    EXPECT_FALSE(Form->isVisible());
}

// Finish replaces a route file unasked only while it is exactly the file
// this window wrote for the project: after an edit by hand, another file in
// its place or another project's export it asks, and No keeps the file.
TEST_F(ExportDialogTest, ARouteFileChangedSinceThisWindowWroteItIsKeptUnlessTheUserSays)
{
    const std::string route = Bve + "/railway/route/route/route.csv";
    // Sets the modification time one second past its current value, so a hand edit shows in the
    // time even when it lands within the same clock tick as the write.
    auto Later = [](const std::string& file) { return fs::last_write_time(file) + std::chrono::seconds(1); };
    TVLProject other;
    // Index 0 changes nothing; the others edit the file in place, put a new file with the same
    // content in its place, and switch the form to another project loaded from the same file.
    const std::function<void()> changes[] = {
        [] {},
        [&] { std::fstream(route, std::ios::in | std::ios::out) << "X", fs::last_write_time(route, Later(route)); },
        [&] { fs::copy_file(route, route + ".new"), fs::rename(route + ".new", route); },
        [&] { other.LoadFromFile(Golden("siding.vlp")), Form->Project = &other; },
    };
    ExportSiding();
    // Each case exports twice: once answering Yes with nothing changed, then after the change
    // answering No. Requests is cleared before each close, so the count below covers only the
    // second close.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        for (const int answer : {mrYes, mrNo}) {
            if (answer == mrNo)
                changes[i]();
            Form->show();
            Choose("train", "route", "route");
            Form->ExportBtn->click();
            Requests.clear();
            Answer = [answer](const TDialogRequest&) { return TDialogAnswer{answer, {}}; };
            Form->bCloseClick();
        }
        // Only the unchanged file (case 0) is replaced without asking; in every other case the
        // question comes once and No leaves RouteWritten false.
        EXPECT_EQ(CountMessages("route.csv already exists.\r\nDo you want to replace it?"), i > 0 ? 1 : 0) << i;
        EXPECT_EQ(Form->RouteWritten, i == 0) << i;
        // Case 3 switched the form to other; the fixture's project is put back for the next case.
        Form->Project = &Project;
    }
}

TEST_F(ExportDialogTest, SimulatorNotFoundIsSaid)
{
    ExportSiding();
    Form->cbRunBVE->setChecked(true);
    Form->bCloseClick();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TDialogKind::MessageBox);
    // The message names the executable path under the BVE folder, and Finish still closes the
    // dialog.
    EXPECT_EQ(Requests[0].Text, GetMessageText("texport_no_bve") + Bve + "/Bve.exe");
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(ExportDialogTest, SimulatorStartsOnTheRouteFile)
{
    // A shell script with owner execute permission stands where the simulator is looked for, so
    // the missing-simulator message is not raised.
    std::ofstream(Bve + "/Bve.exe") << "#!/bin/sh\n";
    fs::permissions(Bve + "/Bve.exe", fs::perms::owner_exec, fs::perm_options::add);
    ExportSiding();
    Form->cbRunBVE->setChecked(true);
    // Only ShellOpen is answered with mrOk; message boxes get their default answer.
    Answer = [](const TDialogRequest& r) {
        TDialogAnswer a;
        a.Result = r.Kind == TDialogKind::ShellOpen ? int(mrOk) : DefaultMessageAnswer(r.Buttons);
        return a;
    };
    Form->bCloseClick();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TDialogKind::ShellOpen);
    EXPECT_EQ(Requests[0].File, Bve + "/Bve.exe");
    // The quoted route file path comes first in the parameters, and the route folder is the
    // working directory.
    EXPECT_EQ(Requests[0].Parameters, "\"" + Bve + "/railway/route/route/route.csv\" /d=7");
    EXPECT_EQ(Requests[0].Directory, Bve + "/railway/route/route");

    // With the developer mode option off the choice does nothing.
    Requests.clear();
    FormOptions->UseDeveloperMod = false;
    // With the developer option off, StartDevelopermode returns true without issuing any request.
    EXPECT_TRUE(Form->StartDevelopermode());
    EXPECT_TRUE(Requests.empty());
}

TEST_F(ExportDialogTest, PackageBuilderGetsTheFileList)
{
    std::vector<TPackageRequest> got;
    SetPackageHandler([&got](const TPackageRequest& r) { got.push_back(r); });
    ExportSiding();
    Form->cbRunPackageWizard->setChecked(true);
    Form->cbRunPackageWizardClick();
    Form->bCloseClick();
    ASSERT_EQ(got.size(), 1u);
    // The builder receives the form's own object list, the two route files and the route
    // subfolder; the route file is on disk by the time it runs.
    EXPECT_EQ(got[0].ObjectFiles, Form->FileListLines);
    EXPECT_EQ(got[0].RouteFiles, (TStrings{"route.csv", "route_credits.txt"}));
    EXPECT_EQ(got[0].RouteDir, "route");
    EXPECT_EQ(got[0].RouteName, Project.ProjectName);
    EXPECT_EQ(got[0].Root, Program);
    EXPECT_TRUE(fs::exists(Bve + "/railway/route/route/route.csv"));

    // A builder that fails is reported, not passed over.
    SetPackageHandler([](const TPackageRequest&) { throw std::runtime_error("disk full"); });
    Requests.clear();
    Form->show();
    Choose("train", "route", "route");
    Form->ExportBtn->click();
    Form->cbRunPackageWizard->setChecked(true);
    Form->bCloseClick();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Text, "disk full");

    // Its messages name folders on disk in UTF-8; the box shows them in ANSI.
    SetPackageHandler(
        [](const TPackageRequest&) { throw std::runtime_error("Cannot create folder \"/M\xC3\xBCnchen\""); });
    Requests.clear();
    // RunPackageHandler returns false when the handler throws; the two-byte UTF-8 sequence in the
    // text arrives in the message as the single byte \xFC.
    EXPECT_FALSE(RunPackageHandler(TPackageRequest{}));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Text, "Cannot create folder \"/M\xFCnchen\"");
}

TEST_F(ExportDialogTest, EscapeDuringTheExportDoesNotCloseTheDialog)
{
    Open("siding.vlp");
    Choose("train", "route", "route");
    bool triedDuringExport = false;
    // Runs when the writer lets the user interface process its messages.
    QTimer::singleShot(0, Form, [&] {
        triedDuringExport = Form->Exporting();
        Form->reject();
    });
    Form->ExportBtn->click();
    EXPECT_TRUE(triedDuringExport);
    EXPECT_TRUE(Form->isVisible());
    // The export ran to the result page despite the reject.
    EXPECT_EQ(Form->ActivePage(), 2);
    // The route is not written yet: closing asks first.
    Answer = [](const TDialogRequest&) { return TDialogAnswer{mrYes, {}}; };
    Form->reject();
    EXPECT_EQ(Count("texport_close_unwritten"), 1);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(ExportDialogTest, ObjectsLeftOutAreCountedAndNamed)
{
    Open("siding.vlp");
    // Three free objects are added, one name twice and one with a non-ASCII byte.
    for (const char* file : {"gone.b3d", "gone.b3d", "S\xE4ule.b3d"}) {
        Project.AddObject(new TVLObject("misc", file));
        Project.FreeObjects.Items(Project.FreeObjects.Count() - 1)->X = 50;
    }
    Choose("train", "route", "route");
    Form->ExportBtn->click();
    ASSERT_EQ(Form->ActivePage(), 2); // a warning: the route is written
    ASSERT_EQ(Requests.size(), 1u);
    std::string text = GetMessageText("texport_left_out");
    // %d is replaced by the total (3) and the names follow, each listed once; a repeated name gets
    // its count in parentheses.
    EXPECT_EQ(Requests[0].Text, text.replace(text.find("%d"), 2, "3") + "misc\\gone.b3d (2)\r\nmisc\\S\xE4ule.b3d\r\n");
    Form->hide();
}
