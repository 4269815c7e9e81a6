// The main window: recent-projects files, New, Open, Save, Save as, Exit and
// Export with their questions, failing loads and saves, and the start-up
// dialogue, answered through the dialog responder.

#include "startuptesthelpers.h"
#include "tests/platform/filesizelimit.h"

#include "editor/createprojwizard.h"
#include "editor/formexport.h"
#include "editor/formstations.h"
#include "editor/formmain.h"
#include "editor/formobjects.h"
#include "editor/formprojectproperties.h"
#include "editor/formroutedefinitions.h"
#include "editor/formwelcome.h"
#include "editor/frmeditor.h"
#include "editor/vclwidgets.h"

#include <QAction>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cstring>

#include <unistd.h>

namespace {

// Runs the main window against a small project saved in SetUp as hill.vlp, with points at 0,0 and
// 25,0 joined by one connection. Main() builds the main form together with the project wizard and
// the start-up dialog on first use, and DestroyForms lets a test build them again. AnswerWith
// installs a responder for file dialogs and message boxes, and the Requests log of every dialog
// shown lets SaveFailures and ModalWindowsShown count save errors and modal showings by window
// name. ProjectCommandsEnabled and ProjectCommandsDisabled check menus, tool buttons and the
// editor frame together.
class FormMainTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // A small project on disk.
        TVLProject project;
        project.ProjectName = "Hill line";
        project.AddPoint(std::make_unique<TVLPoint>(MakeWorldPoint(0, 0)));
        project.AddPoint(std::make_unique<TVLPoint>(MakeWorldPoint(25, 0)));
        project.AddConnection(std::make_unique<TVLConnection>(project.Points[0], project.Points[1]));
        ASSERT_TRUE(project.SaveToFile(Program + "hill.vlp"));
    }

    TFormMain* Main()
    {
        // The three forms are built once per test; a test that calls DestroyForms gets new ones on
        // the next call.
        if (!FormMain) {
            CreateForm(FormMain);
            CreateForm(CreateProj_Wizard);
            CreateForm(FormWelcome);
        }
        return FormMain;
    }
    TFrmEditor* Frame() { return Main()->FrmEditor; }

    // Answers file dialogs with path (empty: cancel) and message boxes with result.
    void AnswerWith(const std::string& path, int messageResult)
    {
        // An empty path leaves the default answer, which the tests treat as a cancelled file
        // dialog; modal windows also get the default answer.
        Answer = [path, messageResult](const TDialogRequest& r) {
            TDialogAnswer a;
            if (r.Kind == TDialogKind::MessageBox)
                a.Result = messageResult;
            else if ((r.Kind == TDialogKind::OpenFile || r.Kind == TDialogKind::SaveFile) && !path.empty())
                a = TDialogAnswer{mrOk, path};
            return a;
        };
    }
    bool ProjectCommandsEnabled()
    {
        return Main()->menuSave->isEnabled() && Main()->tbSave->isEnabled() && Main()->MenuExport->isEnabled() &&
               !Frame()->isHidden();
    }
    bool ProjectCommandsDisabled()
    {
        return !Main()->menuSave->isEnabled() && !Main()->tbExport->isEnabled() &&
               !Main()->MenuObjects->isEnabled() && Frame()->isHidden();
    }
    // Failed saves reported: the message's text, then the file and why.
    int SaveFailures() const
    {
        int n = 0;
        for (const auto& r : Requests)
            n += r.Kind == TDialogKind::MessageBox && r.Text.rfind(GetMessageText("tmain_errorsaving"), 0) == 0;
        return n;
    }
    // Matched by object name, so showings are counted from the log alone.
    int ModalWindowsShown(const char* name) const
    {
        int n = 0;
        for (const auto& r : Requests)
            if (r.Kind == TDialogKind::ModalWindow && r.Window && r.Window->objectName() == name)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(FormMainTest, RecentListComesFromTheListFileElseTheSeed)
{
    // default.lru is read when no velkast.lru exists; CRLF and LF both end an entry, and the blank
    // line stays as an empty entry.
    PutFile("default.lru", "/seed/a.vlp\r\n\r\n/seed/b.vlp\n");
    EXPECT_EQ(Main()->RecentProjects, (TStrings{"/seed/a.vlp", "", "/seed/b.vlp"}));
    DestroyForms();

    // A lone CR also ends an entry here.
    PutFile("velkast.lru", "/list/c.vlp\r" + Program + "hill.vlp\r\n");
    EXPECT_EQ(Main()->RecentProjects, (TStrings{"/list/c.vlp", Program + "hill.vlp"}));
    // Only existing files are offered.
    EXPECT_EQ(Main()->ExistingRecentProjects(), (TStrings{Program + "hill.vlp"}));
}

TEST_F(FormMainTest, AddRecentProjectMovesTheEntryToTheTop)
{
    PutFile("default.lru", "/r/One.vlp\r\n/r/two.vlp\r\n");
    // Entries are matched ignoring letter case: "/r/TWO.vlp" replaces "/r/two.vlp" at the top in
    // the new spelling, and the list is written to velkast.lru while default.lru stays as it was.
    Main()->AddRecentProject("/r/TWO.vlp");
    EXPECT_EQ(Main()->RecentProjects, (TStrings{"/r/TWO.vlp", "/r/One.vlp"}));
    EXPECT_EQ(FileBytes("velkast.lru"), "/r/TWO.vlp\r\n/r/One.vlp\r\n");
    EXPECT_EQ(FileBytes("default.lru"), "/r/One.vlp\r\n/r/two.vlp\r\n");
    // An empty name is ignored.
    Main()->AddRecentProject("");
    EXPECT_EQ(Main()->RecentProjects.size(), 2u);
}

TEST_F(FormMainTest, OpenLoadsAndListsTheProject)
{
    ASSERT_TRUE(ProjectCommandsDisabled());
    AnswerWith(Program + "hill.vlp", mrNo);
    // Nothing is open, so no save question is asked and the mrNo answer is never used.
    Main()->Project_Continue->trigger();
    ASSERT_NE(Frame()->Project, nullptr);
    EXPECT_EQ(Frame()->Project->ProjectName, "Hill line");
    EXPECT_EQ(Frame()->Project->Connections.Count(), 1);
    EXPECT_TRUE(ProjectCommandsEnabled());
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "hill.vlp"}));
    ASSERT_EQ(RequestsOf(TDialogKind::OpenFile).size(), 1u);
    EXPECT_EQ(RequestsOf(TDialogKind::OpenFile)[0].Title, "Open project");
    EXPECT_EQ(RequestsOf(TDialogKind::OpenFile)[0].Filter, "Velkast Projects|*.vlp");
    EXPECT_TRUE(RequestsOf(TDialogKind::MessageBox).empty()); // nothing was open
}

TEST_F(FormMainTest, OpenKeepsTheProjectUntilTheChosenFileHasLoaded)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject* project = Frame()->Project;
    project->ProjectName = "unsaved";
    // Set so the test can check that failed opens leave the selection alone.
    CurrentSituation.SelectedConnection = project->Connections[0];
    PutFile("broken.vlp", "no project at all");
    // Cancel (Escape) at the question; No, then the file dialog cancelled;
    // No, then a file that does not load: the project stays, unchanged.
    for (const auto& [file, answer] : {std::pair{std::string(), mrCancel}, std::pair{std::string(), mrNo},
                                       std::pair{Program + "broken.vlp", mrNo}}) {
        AnswerWith(file, answer);
        Main()->OpenClick();
        EXPECT_EQ(Frame()->Project, project);
        EXPECT_EQ(project->ProjectName, "unsaved");
        EXPECT_EQ(CurrentSituation.SelectedConnection, project->Connections[0]);
        EXPECT_TRUE(ProjectCommandsEnabled());
    }
    EXPECT_EQ(CountMessageKey("tmain_ask_save"), 3);
    EXPECT_EQ(Requests[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(RequestsOf(TDialogKind::OpenFile).size(), 2u);
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "hill.vlp"}));

    // New: Cancel at the question shows no wizard; a cancelled wizard keeps the project.
    AnswerWith("", mrCancel);
    Main()->Projekt_CreateClick();
    EXPECT_EQ(ModalWindowsShown("CreateProj_Wizard"), 0);
    AnswerWith("", mrNo);
    // No, then the wizard gets the default answer and counts as cancelled, which keeps the open
    // project.
    Main()->Projekt_CreateClick();
    EXPECT_EQ(ModalWindowsShown("CreateProj_Wizard"), 1);
    EXPECT_EQ(Frame()->Project, project);
    EXPECT_TRUE(ProjectCommandsEnabled());

    // A file that loads takes the project's place.
    AnswerWith(Program + "hill.vlp", mrNo);
    Main()->OpenClick();
    EXPECT_NE(Frame()->Project, nullptr);
    EXPECT_EQ(Frame()->Project->ProjectName, "Hill line");
    // A project that does load clears the old selection.
    EXPECT_EQ(CurrentSituation.SelectedConnection, nullptr);
}

TEST_F(FormMainTest, AFailedLoadKeepsWhatWasOpenAndListsNothing)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject* project = Frame()->Project;
    CurrentSituation.SelectedPoint = project->Points[0];
    Requests.clear();
    // Requests was cleared above, so the one message box checked below is this load's.
    EXPECT_FALSE(Main()->OpenProjectFile(Program + "missing.vlp"));
    EXPECT_EQ(Frame()->Project, project);
    EXPECT_EQ(CurrentSituation.SelectedPoint, project->Points[0]);
    EXPECT_TRUE(ProjectCommandsEnabled());
    const auto boxes = RequestsOf(TDialogKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].MsgType, mtError);
    EXPECT_EQ(boxes[0].Buttons, mbAbort);
    // The message's text, one blank, then what went wrong.
    EXPECT_EQ(boxes[0].Text,
              GetMessageText("tmain_errorloading") + " The file " + Program + "missing.vlp does not exist.");
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "hill.vlp"}));
    // The list file is unchanged, since a failed load lists nothing.
    EXPECT_EQ(FileBytes("velkast.lru"), Program + "hill.vlp\r\n");

    // A file this user may not read is named as such (root reads anything).
    if (::geteuid() != 0) {
        std::filesystem::permissions(Program + "hill.vlp", std::filesystem::perms::none);
        EXPECT_FALSE(Main()->OpenProjectFile(Program + "hill.vlp"));
        EXPECT_EQ(CountMessages(GetMessageText("tmain_errorloading") + " The file " + Program +
                                "hill.vlp cannot be read: Permission denied."),
                  1);
    }
}

TEST_F(FormMainTest, ARecentProjectThatVanishedIsSaidSo)
{
    PutFile("velkast.lru", Program + "hill.vlp\r\n");
    Answer = [this](const TDialogRequest& r) {
        TDialogAnswer a;
        if (r.Kind == TDialogKind::ModalWindow && r.Window == FormWelcome) {
            // Removed after the dialog listed it, so the entry is offered but the load fails.
            std::filesystem::remove(Program + "hill.vlp"); // gone while the dialog was open
            FormWelcome->ListView1->setCurrentRow(0);
            FormWelcome->Button1->click();
            a.Result = mrOk;
        }
        return a;
    };
    Main()->FormShow();
    EXPECT_EQ(Frame()->Project, nullptr);
    EXPECT_EQ(CountMessages(GetMessageText("tmain_errorloading") + " The file " + Program +
                            "hill.vlp does not exist."),
              1);
    EXPECT_TRUE(ProjectCommandsDisabled());
}

TEST_F(FormMainTest, SaveWritesTheFileAndListsIt)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    // Cleared so the check below shows the save listing the file again.
    Main()->RecentProjects.clear();
    Frame()->Project->ProjectName = "Hill line 2";
    Main()->tbSave->click();
    TVLProject check;
    ASSERT_TRUE(check.LoadFromFile(Program + "hill.vlp"));
    EXPECT_EQ(check.ProjectName, "Hill line 2");
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "hill.vlp"}));
    EXPECT_TRUE(RequestsOf(TDialogKind::MessageBox).empty());
}

TEST_F(FormMainTest, AFailedSaveIsReportedAndStopsNewOpenAndExit)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject* project = Frame()->Project;
    // A folder that does not exist makes every save fail.
    project->FileName = Program + "no/such/folder/hill.vlp";
    Main()->RecentProjects.clear();

    // Yes to the save questions below means saving, which fails each time.
    AnswerWith(Program + "other.vlp", mrYes);
    Main()->menuSaveClick();
    EXPECT_EQ(SaveFailures(), 1);
    EXPECT_TRUE(Main()->RecentProjects.empty());

    // New asks, the save fails and no wizard is shown; Open then does the same without a file
    // dialog, and Exit without a close: with the first Save that makes four failures.
    Main()->Projekt_CreateClick();
    EXPECT_EQ(ModalWindowsShown("CreateProj_Wizard"), 0);
    Main()->OpenClick();
    EXPECT_TRUE(RequestsOf(TDialogKind::OpenFile).empty());
    int closes = 0;
    // Counts Close events reaching the main window and returns false, so each event still goes on.
    struct CloseCounter : QObject {
        int* Count;
        explicit CloseCounter(int* count) : Count(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                ++*Count;
            return false;
        }
    } counter(&closes);
    Main()->installEventFilter(&counter);
    Main()->VL_ExitClick();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(SaveFailures(), 4);
    EXPECT_EQ(Frame()->Project, project); // still open, nothing lost

    // Answered No, Exit goes on.
    AnswerWith("", mrNo);
    Main()->VL_ExitClick();
    EXPECT_EQ(closes, 1);
    Main()->removeEventFilter(&counter);
}

TEST_F(FormMainTest, SaveKeepsAWriteProtectedFileAndNamesWhyItFailed)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    const std::string file = Program + "hill.vlp", before = FileBytes("hill.vlp");
    // Read-only for all, so the save is refused with the write-protected message and the file
    // keeps its bytes.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    Frame()->Project->ProjectName = "Hill line 2";
    Main()->menuSaveClick();
    EXPECT_EQ(CountMessages(GetMessageText("tmain_errorsaving") + file + "\r\nThe file is write-protected."), 1);
    EXPECT_EQ(FileBytes("hill.vlp"), before);
    // Save as another name still works.
    AnswerWith(Program + "hill2.vlp", mrOk);
    Main()->MenuSaveAsClick();
    EXPECT_EQ(Frame()->Project->FileName, Program + "hill2.vlp");

    // A disk that takes no more (a file size limit stands in for a full one)
    // is named with the system's words.
    {
        // Within this scope writes past 16 bytes fail with EFBIG, and the message gives the
        // system's text for it and a full stop.
        TFileSizeLimit full(16);
        Main()->menuSaveClick();
    }
    EXPECT_EQ(CountMessages(GetMessageText("tmain_errorsaving") + Program + "hill2.vlp\r\n" + std::strerror(EFBIG) +
                            "."),
              1);
    TVLProject check;
    // The file written by Save as survives the failed save and still loads.
    ASSERT_TRUE(check.LoadFromFile(Program + "hill2.vlp"));
    EXPECT_EQ(check.ProjectName, "Hill line 2");
}

TEST_F(FormMainTest, SaveAsAppendsTheExtensionUnlessTheNameHoldsIt)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    Main()->RecentProjects.clear();
    // A name without ".vlp" gets it appended.
    AnswerWith(Program + "copy", mrOk);
    Main()->MenuSaveAs->trigger();
    EXPECT_TRUE(std::filesystem::exists(Program + "copy.vlp"));
    EXPECT_EQ(Frame()->Project->FileName, Program + "copy.vlp");
    EXPECT_EQ(RequestsOf(TDialogKind::SaveFile)[0].Title, "Save project as...");
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "copy.vlp"}));

    // Typed without ".vlp" over an existing project, the name with it is
    // asked about; No keeps the file.
    const std::string before = FileBytes("hill.vlp");
    // "hill" becomes hill.vlp, which exists; the question names that file, and No keeps both the
    // file and the project's file name.
    AnswerWith(Program + "hill", mrNo);
    Main()->MenuSaveAsClick();
    EXPECT_EQ(CountMessages("hill.vlp already exists.\r\nDo you want to replace it?"), 1);
    EXPECT_EQ(FileBytes("hill.vlp"), before);
    EXPECT_EQ(Frame()->Project->FileName, Program + "copy.vlp");

    // ".VLP" is already in the name in another case, so nothing is appended although the name ends
    // in ".old".
    AnswerWith(Program + "keep.VLP.old", mrOk);
    Main()->MenuSaveAsClick();
    EXPECT_TRUE(std::filesystem::exists(Program + "keep.VLP.old"));
    EXPECT_EQ(Frame()->Project->FileName, Program + "keep.VLP.old");

    // A failed Save as keeps the old file name.
    AnswerWith(Program + "no/folder/x.vlp", mrOk);
    Main()->MenuSaveAsClick();
    EXPECT_EQ(SaveFailures(), 1);
    EXPECT_EQ(Frame()->Project->FileName, Program + "keep.VLP.old");
}

// A name that differs from a project only in letter case is that project:
// Save as asks about it by its own name, and writes it under that name.
TEST_F(FormMainTest, SaveAsOfANameDifferingInCaseOnlyAsksAboutTheFileItReplaces)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    const std::string before = FileBytes("hill.vlp");
    Frame()->Project->ProjectName = "Changed";
    // Each spelling, with ".vlp" added to "HILL", matches hill.vlp ignoring case; the question
    // names the existing file and No leaves it.
    for (const char* typed : {"HILL", "Hill.vlp", "hill.VLP"}) {
        AnswerWith(Program + typed, mrNo);
        Main()->MenuSaveAsClick();
        EXPECT_EQ(FileBytes("hill.vlp"), before) << typed;
    }
    EXPECT_EQ(CountMessages("hill.vlp already exists.\r\nDo you want to replace it?"), 3);
    // Yes writes under the existing spelling, so the file name ends in "hill.vlp".
    AnswerWith(Program + "Hill.vlp", mrYes);
    Main()->MenuSaveAsClick();
    EXPECT_EQ(Frame()->Project->FileName, Program + "hill.vlp");
    EXPECT_NE(FileBytes("hill.vlp"), before);
}

// Another editor saved the file since it was opened here: Save asks, and
// No keeps both that file and the open project.
TEST_F(FormMainTest, SaveAsksBeforeReplacingAFileChangedSinceItWasLoaded)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject other;
    ASSERT_TRUE(other.LoadFromFile(Program + "hill.vlp"));
    other.AddPoint(std::make_unique<TVLPoint>(MakeWorldPoint(50, 0)));
    // Saves to the file it was loaded from, changing it after the main window loaded it.
    ASSERT_TRUE(other.SaveToFile());
    const std::string theirs = FileBytes("hill.vlp");
    TVLProject* project = Frame()->Project;
    project->AddPoint(std::make_unique<TVLPoint>(MakeWorldPoint(0, 40)));

    AnswerWith("", mrNo);
    // No refuses the save: SaveProject returns false, the other editor's bytes stay and the open
    // project is kept.
    EXPECT_FALSE(Main()->SaveProject());
    ASSERT_EQ(RequestsOf(TDialogKind::MessageBox).size(), 1u);
    EXPECT_EQ(RequestsOf(TDialogKind::MessageBox)[0].Text,
              GetMessageText("tmain_changed_on_disk") + Program + "hill.vlp\r\n" +
                  GetMessageText("tmain_replace_changed"));
    EXPECT_EQ(FileBytes("hill.vlp"), theirs);
    EXPECT_EQ(Frame()->Project, project);

    AnswerWith("", mrYes);
    EXPECT_TRUE(Main()->SaveProject());
    EXPECT_NE(FileBytes("hill.vlp"), theirs);
    // Saved here, the file is known again: the next save asks nothing.
    Requests.clear();
    EXPECT_TRUE(Main()->SaveProject());
    EXPECT_TRUE(Requests.empty());
}

TEST_F(FormMainTest, SaveWithoutNameAsksForOneAndCancelListsNothing)
{
    // A new project has no file name, so Save asks for one; the empty answer cancels and the list
    // file is not created.
    Frame()->SetProject(std::make_unique<TVLProject>());
    Main()->EnableProjectCommands(true);
    AnswerWith("", mrOk);
    Main()->menuSaveClick();
    EXPECT_EQ(RequestsOf(TDialogKind::SaveFile).size(), 1u);
    EXPECT_TRUE(Main()->RecentProjects.empty());
    EXPECT_FALSE(std::filesystem::exists(Program + "velkast.lru"));

    // "fresh" gets ".vlp" and is listed.
    AnswerWith(Program + "fresh", mrOk);
    Main()->menuSaveClick();
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "fresh.vlp"}));
}

TEST_F(FormMainTest, CommandsWithoutProjectDoNothing)
{
    Main()->menuSaveClick();
    Main()->MenuSaveAsClick();
    Main()->replace1Click();
    Main()->moveeverything1Click();
    Main()->MakePackage1Click();
    Main()->MenuPropertiesClick();
    Main()->MenuTimetablesClick();
    Main()->MenuRoutesClick();
    Main()->FrmEditortbMap1Click();
    // None of these commands shows a dialog while no project is open.
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(Frame()->Project, nullptr);

    // Export without a project says so; with a project that has no route definitions it reports
    // that instead.
    Main()->MenuExportClick();
    EXPECT_EQ(CountMessageKey("tmain_no_pr"), 1);
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    Main()->tbExport->click();
    EXPECT_EQ(CountMessageKey("tmain_no_rd"), 1);
}

TEST_F(FormMainTest, NewAsksToSaveAndShowsTheWizard)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject* old = Frame()->Project;
    // The responder fills the wizard and finishes it.
    Answer = [](const TDialogRequest& r) {
        TDialogAnswer a;
        if (r.Kind == TDialogKind::MessageBox)
            a.Result = mrNo;
        if (r.Kind == TDialogKind::ModalWindow && r.Window == CreateProj_Wizard) {
            CreateProj_Wizard->Proj_Name->setText("Valley");
            CreateProj_Wizard->Proj_Author->setText("Me");
            // Called directly to finish the wizard, after which its result decides the answer.
            CreateProj_Wizard->SetProject();
            a.Result = CreateProj_Wizard->result() == QDialog::Accepted ? mrOk : mrCancel;
        }
        return a;
    };
    Main()->ToolButton1->click();
    EXPECT_EQ(CountMessageKey("tmain_ask_save"), 1);
    EXPECT_EQ(ModalWindowsShown("CreateProj_Wizard"), 1);
    ASSERT_NE(Frame()->Project, nullptr);
    EXPECT_NE(Frame()->Project, old);
    EXPECT_EQ(Frame()->Project->ProjectName, "Valley");
    EXPECT_TRUE(ProjectCommandsEnabled());
    EXPECT_EQ(Main()->RecentProjects, (TStrings{Program + "hill.vlp"})); // New lists nothing
}

TEST_F(FormMainTest, StartUpDialogueOpensTheChosenRecentProject)
{
    // An empty entry, a missing file and hill.vlp: only the existing file is offered.
    PutFile("velkast.lru", "\r\n" + Program + "gone.vlp\r\n" + Program + "hill.vlp\r\n");
    std::vector<std::string> offered;
    Answer = [&offered](const TDialogRequest& r) {
        TDialogAnswer a;
        if (r.Kind == TDialogKind::ModalWindow && r.Window == FormWelcome) {
            for (int i = 0; i < FormWelcome->ListView1->count(); ++i)
                offered.push_back(FormWelcome->ListView1->item(i)->text().toStdString());
            FormWelcome->ListView1->setCurrentRow(0);
            FormWelcome->Button1->click();
            a.Result = mrOk;
        }
        return a;
    };
    Main()->FormShow();
    EXPECT_EQ(offered, (std::vector<std::string>{Program + "hill.vlp"}));
    ASSERT_NE(Frame()->Project, nullptr);
    EXPECT_EQ(Frame()->Project->ProjectName, "Hill line");
    EXPECT_TRUE(ProjectCommandsEnabled());
    EXPECT_EQ(Main()->RecentProjects[0], Program + "hill.vlp");
    // hill.vlp moves to the top and the empty and missing entries stay in the list.
    EXPECT_EQ(Main()->RecentProjects.size(), 3u); // the empty and the missing entry stay
    EXPECT_EQ(Main()->windowTitle(), "Velkast 1.0 (2003-04-21)");
    EXPECT_EQ(Main()->StatusBar->PanelText(0), "Velkast");
    EXPECT_EQ(Main()->StatusBar->PanelText(1), "Version 1.0 (2003-04-21)");
}

TEST_F(FormMainTest, StartUpDialogueCancelledOpensNothing)
{
    // No responder is set, so the start-up dialogue gets the default answer and opens nothing.
    Main()->FormShow();
    EXPECT_EQ(ModalWindowsShown("FormWelcome"), 1);
    EXPECT_EQ(Frame()->Project, nullptr);
    EXPECT_TRUE(ProjectCommandsDisabled());
}

TEST_F(FormMainTest, CtrlKeyReleasesRunFrameCommands)
{
    QSignalSpy spy(Main(), &TFormMain::FrameKeyCommand);
    QTest::keyRelease(Main(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyRelease(Main(), Qt::Key_D, Qt::NoModifier);
    QTest::keyRelease(Main(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyRelease(Main(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyRelease(Main(), Qt::Key_P, Qt::ControlModifier); // the project's properties
    // Only Ctrl releases are forwarded: D, and M with Shift as well; plain D, Ctrl+X and Ctrl+P
    // are not.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].value<char>(), 'D');
    EXPECT_EQ(spy[1][0].value<char>(), 'M');
}

TEST_F(FormMainTest, MapButtonIsPressedExactlyWhileTheMapShows)
{
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    // No background picture is set, and No declines choosing one, so the map stays hidden and the
    // button unchecked.
    AnswerWith("", mrNo); // no picture yet, and none wanted
    Frame()->tbMap1->click();
    EXPECT_EQ(CountMessageKey("ufrmeditor_nobgmap"), 1);
    EXPECT_TRUE(Frame()->PanMap->isHidden());
    EXPECT_FALSE(Frame()->tbMap1->isChecked());

    QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(Program + "map.png"));
    Frame()->Project->BackgroundMapFileName = Program + "map.png";
    // With a picture set the menu action shows the map and checks the button; the button's next
    // click hides it again.
    Main()->Map1->trigger();
    EXPECT_FALSE(Frame()->PanMap->isHidden());
    EXPECT_TRUE(Frame()->tbMap1->isChecked());
    Frame()->tbMap1->click();
    EXPECT_TRUE(Frame()->PanMap->isHidden());
    EXPECT_FALSE(Frame()->tbMap1->isChecked());
}

TEST_F(FormMainTest, ManualThatCannotBeOpenedIsSaid)
{
    // The responder answers the desktop's open with a failure.
    Main()->Help2Click();
    EXPECT_EQ(CountMessages(GetMessageText("tmain_open_failed") + Program + "Velkast Manual.pdf"), 1);
}

TEST_F(FormMainTest, CtrlPOpensTheProjectPropertiesAndAddsNothing)
{
    CreateForm(FormProjectProperties);
    Main()->show();
    Main()->activateWindow();
    // The window must be active for key clicks on the plan to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject* project = Frame()->Project;
    ASSERT_NE(project, nullptr);
    CurrentSituation.SelectedPoint = project->Points[1];
    Frame()->PBCursor->setFocus();
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(Frame()->PBCursor, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(ModalWindowsShown("FormProjectProperties"), press);
    }
    // Two Ctrl+P presses each open the properties once and add no point or connection.
    EXPECT_EQ(project->Points.Count(), 2);
    EXPECT_EQ(project->Connections.Count(), 1);
}

// The menu's keys work while a tool window is the active window, and in
// the cursor's fields: Ctrl+S saves, Ctrl+E opens the export.
TEST_F(FormMainTest, MenuKeysWorkFromEveryToolWindowAndTheCursorFields)
{
    CreateForm(FormExport);
    CreateForm(FormObjects);
    CreateForm(FormStations);
    CreateForm(FormRouteDefinitions);
    Main()->show();
    // The start-up dialogue is cancelled by the default answer before the window becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main())); // the start-up dialogue has run
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    // With a route definition present, Ctrl+E opens the export window instead of the no-route
    // message.
    Frame()->Project->RouteDefinitions.Add(std::make_unique<TVLRouteDefinition>());
    int exports = 0;
    for (QWidget* window : std::initializer_list<QWidget*>{FormObjects, FormStations, FormRouteDefinitions, Main()}) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focus = window == Main() ? Frame()->EdXOffset : window;
        focus->setFocus();
        // Compared before and after each Ctrl+S, so each window's save must write the file again.
        const TFileStamp before = FileStampOf(Program + "hill.vlp"); // each save writes a new file
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        EXPECT_NE(FileStampOf(Program + "hill.vlp"), before) << window->objectName().toStdString();
        QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(ModalWindowsShown("FormExport"), ++exports);
        window->hide();
    }
}

// A file whose load left lines out says so on opening, naming the lines
// and that saving drops them.
TEST_F(FormMainTest, OpeningAFileWhoseLinesWereLeftOutNamesThem)
{
    PutFile("cut.vlp", "projectname=Cut\r\npoint1=1,0.00000,0.00000\r\npoint2=2,25.00000,0.00000\r\n"
                       "conn1=1,1,2,0,80\r\nconn2=2,2,9,0,80\r\nstation1=A,1=1\r\nstation3=C,1=2\r\n");
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "cut.vlp"));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Text, GetMessageText("tmain_lines_left_out") + Program + "cut.vlp\r\n" +
                                    "line 5: conn2=2,2,9,0,80\r\nline 7: station3=C,1=2\r\n" +
                                    GetMessageText("tmain_left_out_saving"));
}

TEST_F(FormMainTest, ClosingTheWindowAsksAndCancelKeepsTheProject)
{
    Main()->show();
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    AnswerWith("", mrCancel);
    // Cancel makes close() return false, and Exit is cancelled the same way, keeping the window
    // and project; with the last close three questions are asked.
    EXPECT_FALSE(Main()->close());
    Main()->VL_ExitClick();
    EXPECT_TRUE(Main()->isVisible() && Frame()->Project);
    EXPECT_EQ(Requests.back().Buttons, mbYesNoCancel);
    AnswerWith("", mrNo);
    EXPECT_TRUE(Main()->close());
    EXPECT_EQ(CountMessageKey("tmain_ask_save"), 3);
}

TEST_F(FormMainTest, CtrlKeysOnThePlanRunFrameCommandsAndTheNextProjectStartsClean)
{
    Main();
    CreateForm(FormExport);
    CreateForm(FormStations);
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    TVLProject* project = Frame()->Project;
    QWidget* plan = Frame()->PBCursor;
    CurrentSituation.SelectedConnection = project->Connections[0];
    QTest::keyPress(plan, Qt::Key_C, Qt::ControlModifier);
    // The copy still happens when Ctrl is let go before C.
    QTest::keyRelease(plan, Qt::Key_Control, Qt::NoModifier); // Ctrl let go first
    QTest::keyRelease(plan, Qt::Key_C, Qt::NoModifier);
    EXPECT_NE(Frame()->CopiedTrack, nullptr);

    FormExport->leRoutefilename->SetText("hill");
    FormExport->leDepartureTime->SetText("07:30");
    FormStations->edStationname->setText("Old Town");
    ASSERT_TRUE(Main()->OpenProjectFile(Program + "hill.vlp"));
    // Reopening a project resets the export fields: the route file name becomes empty and the
    // departure time 09:00, and the station name is cleared.
    EXPECT_EQ(FormExport->leRoutefilename->Text() + FormExport->leDepartureTime->Text(), "09:00");
    EXPECT_EQ(FormStations->edStationname->text(), "");
}
