// The welcome dialog's choices and the new-project wizard's pages, questions
// and finish, answered through the dialog responder.

#include "startuptesthelpers.h"

#include "editor/createprojwizard.h"
#include "editor/formmain.h"
#include "editor/formwelcome.h"
#include "editor/frmeditor.h"
#include "platform/inifile.h"

#include <algorithm>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Tests the welcome dialog and the new-project wizard on fixtures that create only the forms they
// need. WizardTest creates FormMain before the wizard, because a finished wizard is read back from
// FormMain->FrmEditor. It then calls PrepareShow, so each test starts on page 0. Questions and
// file dialogs go through the fixture's responder: a test sets Answer to a function from request
// to answer and reads back what was asked with RequestsOf and CountMessageKey.
class WelcomeTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        CreateForm(FormWelcome);
    }
};

class WizardTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        CreateForm(FormMain);
        CreateForm(CreateProj_Wizard);
        CreateProj_Wizard->PrepareShow();
    }
    void GoToLastPage()
    {
        // Three Next clicks go from page 0 to page 3, the last one, where Next reads "&Finish >".
        // When the names are missing, clicks two and three both stop on page 1 with a warning.
        for (int i = 0; i < 3; ++i)
            CreateProj_Wizard->Next->click();
    }
};

} // namespace

TEST_F(WelcomeTest, ButtonsChooseNewAndOpen)
{
    EXPECT_EQ(FormWelcome->objectName(), "FormWelcome");
    EXPECT_EQ(FormWelcome->windowTitle(), "Welcome!");
    // Choice starts empty. Each button both sets it and accepts the dialog, and a later click
    // overwrites the earlier choice.
    EXPECT_TRUE(FormWelcome->Choice.empty());
    FormWelcome->bNew->click();
    EXPECT_EQ(FormWelcome->Choice, "new");
    EXPECT_EQ(FormWelcome->result(), QDialog::Accepted);
    FormWelcome->bOpen->click();
    EXPECT_EQ(FormWelcome->Choice, "open");
    EXPECT_EQ(FormWelcome->result(), QDialog::Accepted);
}

TEST_F(WelcomeTest, EmptyListOpensNothingAndEscapeCancels)
{
    FormWelcome->SetRecentProjects({});
    FormWelcome->show();
    // With no recent entries, Button1 sets no choice and keeps the dialog open, while Escape still
    // rejects and hides it.
    FormWelcome->Button1->click();
    EXPECT_TRUE(FormWelcome->Choice.empty());
    EXPECT_TRUE(FormWelcome->isVisible());
    QTest::keyClick(FormWelcome, Qt::Key_Escape);
    EXPECT_EQ(FormWelcome->result(), QDialog::Rejected);
    EXPECT_FALSE(FormWelcome->isVisible());
}

TEST_F(WelcomeTest, ShowingSelectsTheFirstEntryWhichOpenSelectedChooses)
{
    FormWelcome->SetRecentProjects({"/data/routes/a.vlp", "/data/routes/b.vlp"});
    // The preset "open" is overwritten by the selected path, which shows that Button1 takes the
    // current row and not the previous Choice.
    FormWelcome->Choice = "open";
    FormWelcome->show();
    ASSERT_EQ(FormWelcome->ListView1->count(), 2);
    EXPECT_EQ(FormWelcome->ListView1->currentRow(), 0);
    FormWelcome->Button1->click();
    EXPECT_EQ(FormWelcome->Choice, "/data/routes/a.vlp");
    EXPECT_EQ(FormWelcome->result(), QDialog::Accepted);

    // A double click chooses the entry clicked.
    FormWelcome->show();
    // The double-click handler is called directly with the second item.
    FormWelcome->ListView1DblClick(FormWelcome->ListView1->item(1));
    EXPECT_EQ(FormWelcome->Choice, "/data/routes/b.vlp");

    // Escape keeps the last choice but cancels.
    FormWelcome->show();
    QTest::keyClick(FormWelcome, Qt::Key_Escape);
    // Because Escape leaves Choice as it was, only result() tells a cancel from a choice.
    EXPECT_EQ(FormWelcome->Choice, "/data/routes/b.vlp");
    EXPECT_EQ(FormWelcome->result(), QDialog::Rejected);
}

TEST_F(WizardTest, PagesAndButtons)
{
    TCreateProj_Wizard* w = CreateProj_Wizard;
    EXPECT_EQ(w->windowTitle(), "Velkast - Create project...");
    EXPECT_EQ(w->ActivePage(), 0);
    EXPECT_TRUE(w->Back->isHidden());
    EXPECT_EQ(w->Next->text(), "&Next >");
    w->Next->click();
    EXPECT_EQ(w->ActivePage(), 1);
    EXPECT_FALSE(w->Back->isHidden());
    // Both names are filled because page 1 cannot be left without them.
    w->Proj_Name->setText("Hill line");
    w->Proj_Author->setText("Ann");
    w->Next->click();
    EXPECT_EQ(w->ActivePage(), 2);
    EXPECT_EQ(w->Next->text(), "&Next >");
    w->Next->click();
    EXPECT_EQ(w->ActivePage(), 3);
    EXPECT_EQ(w->Next->text(), "&Finish >");
    w->Back->click();
    EXPECT_EQ(w->ActivePage(), 2);
    EXPECT_EQ(w->Next->text(), "&Next >");
    // Showing again starts on the first page.
    w->PrepareShow();
    EXPECT_EQ(w->ActivePage(), 0);
    EXPECT_TRUE(w->Back->isHidden());
}

TEST_F(WizardTest, DeveloperNumberHasEightDigits)
{
    for (int i = 0; i < 50; ++i) {
        CreateProj_Wizard->PrepareShow();
        // The range [10000000, 90000000) holds only eight-digit numbers, and it is checked after
        // each of 50 PrepareShow calls.
        EXPECT_GE(CreateProj_Wizard->DeveloperNumber(), 10000000);
        EXPECT_LT(CreateProj_Wizard->DeveloperNumber(), 90000000);
    }
}

TEST_F(WizardTest, CancelAsksAndNoKeepsThePageAndTexts)
{
    CreateProj_Wizard->show();
    CreateProj_Wizard->Next->click();
    CreateProj_Wizard->Proj_Name->setText("Hill line");
    // Answering No to the Yes/No confirmation keeps the wizard open on page 1 with its text
    // unchanged.
    Answer = [](const TDialogRequest&) { return TDialogAnswer{mrNo, {}}; };
    CreateProj_Wizard->Cancel->click();
    // Asserting one message first makes the index [0] below valid.
    ASSERT_EQ(CountMessageKey("twizard_close"), 1);
    EXPECT_EQ(RequestsOf(TDialogKind::MessageBox)[0].MsgType, mtConfirmation);
    EXPECT_EQ(RequestsOf(TDialogKind::MessageBox)[0].Buttons, mbYesNo);
    EXPECT_TRUE(CreateProj_Wizard->isVisible());
    EXPECT_EQ(CreateProj_Wizard->ActivePage(), 1);
    EXPECT_EQ(CreateProj_Wizard->Proj_Name->text(), "Hill line");

    // Yes closes the wizard as rejected, and no project reaches the editor.
    Answer = [](const TDialogRequest&) { return TDialogAnswer{mrYes, {}}; };
    CreateProj_Wizard->Cancel->click();
    EXPECT_FALSE(CreateProj_Wizard->isVisible());
    EXPECT_EQ(CreateProj_Wizard->result(), QDialog::Rejected);
    EXPECT_EQ(FormMain->FrmEditor->Project, nullptr);
}

TEST_F(WizardTest, ThePageOfTheNamesNeedsBothBeforeItIsLeft)
{
    CreateProj_Wizard->show();
    // Trace: the first Next goes from page 0 to page 1 without a check. The two further clicks
    // each warn about the missing project name, which gives the count of 2.
    GoToLastPage();
    EXPECT_EQ(CountMessageKey("twizard_no_prjname"), 2);
    CreateProj_Wizard->Proj_Name->setText("Hill line");
    // Once the project name is given, the missing author is what stops the next click.
    CreateProj_Wizard->Next->click();
    EXPECT_EQ(CountMessageKey("twizard_no_name"), 1);
    EXPECT_TRUE(CreateProj_Wizard->isVisible());
    EXPECT_EQ(CreateProj_Wizard->ActivePage(), 1);
    EXPECT_EQ(FormMain->FrmEditor->Project, nullptr);
    for (const auto& r : RequestsOf(TDialogKind::MessageBox))
        EXPECT_EQ(r.MsgType, mtWarning);
}

TEST_F(WizardTest, FinishReplacesTheOpenProject)
{
    // An open project with selected items.
    auto old = std::make_unique<TVLProject>();
    auto point = std::make_unique<TVLPoint>();
    // CurrentSituation points into the old project, so finishing must clear these pointers when
    // that project is replaced.
    CurrentSituation.SelectedPoint = point.get();
    old->AddPoint(std::move(point));
    auto route = std::make_unique<TVLRouteDefinition>();
    CurrentSituation.CurrentRouteDefinition = route.get();
    old->RouteDefinitions.Add(std::move(route));
    FormMain->FrmEditor->SetProject(std::move(old));
    FormMain->EnableProjectCommands(true);

    CreateProj_Wizard->show();
    CreateProj_Wizard->Proj_Name->setText("Hill line");
    CreateProj_Wizard->Proj_Author->setText("J\u00f6rg");
    CreateProj_Wizard->Proj_Description->setPlainText("first\nsecond");
    CreateProj_Wizard->Proj_Homepage->setText("http://hill.example/");
    CreateProj_Wizard->Proj_email->setText("j@hill.example");
    CreateProj_Wizard->Proj_Credits->setPlainText("A\nB");
    CreateProj_Wizard->Proj_Logo->setText("logo.jpg");
    GoToLastPage();
    // After GoToLastPage, one more click is the Finish.
    CreateProj_Wizard->Next->click();

    EXPECT_FALSE(CreateProj_Wizard->isVisible());
    EXPECT_EQ(CreateProj_Wizard->result(), QDialog::Accepted);
    // Replacing the open project asks no question about saving it.
    EXPECT_TRUE(RequestsOf(TDialogKind::MessageBox).empty()); // no question about saving here
    const TVLProject* p = FormMain->FrmEditor->Project;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ProjectName, "Hill line");
    // The edit's "ö" is stored as the single byte F6, the Latin-1 form.
    EXPECT_EQ(p->Author, "J\xF6rg");
    // Line breaks become CRLF. Credits also get a CRLF after their last line, while the
    // description does not: "A\nB" gives "A\r\nB\r\n", but "first\nsecond" gives
    // "first\r\nsecond".
    EXPECT_EQ(p->Description, "first\r\nsecond");
    EXPECT_EQ(p->HomepageUrl, "http://hill.example/");
    EXPECT_EQ(p->AuthorEmailAddress, "j@hill.example");
    EXPECT_EQ(p->Credits, "A\r\nB\r\n");
    EXPECT_EQ(p->LogoPath, "logo.jpg");
    EXPECT_EQ(p->DeveloperId, CreateProj_Wizard->DeveloperNumber());
    // An empty FileName marks the new project as never saved.
    EXPECT_TRUE(p->FileName.empty());
    EXPECT_EQ(p->Points.Count(), 0);
    EXPECT_EQ(CurrentSituation.SelectedPoint, nullptr);
    EXPECT_EQ(CurrentSituation.CurrentRouteDefinition, nullptr);
    EXPECT_TRUE(FormMain->menuSave->isEnabled());
    EXPECT_FALSE(FormMain->FrmEditor->isHidden());
}

TEST_F(WizardTest, FinishWithOnlyTheNamesGivesEmptyTexts)
{
    CreateProj_Wizard->Proj_Name->setText("N");
    CreateProj_Wizard->Proj_Author->setText("A");
    // SetProject is called directly, without showing the wizard or clicking Finish.
    CreateProj_Wizard->SetProject();
    const TVLProject* p = FormMain->FrmEditor->Project;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Description.empty());
    // An empty credits edit gives an empty string, not a lone CRLF.
    EXPECT_TRUE(p->Credits.empty());
    EXPECT_TRUE(p->LogoPath.empty());
    EXPECT_EQ(std::to_string(p->DeveloperId).size(), 8u);
}

TEST_F(WizardTest, LogoButtonTakesTheDialogsFileName)
{
    Answer = [](const TDialogRequest& r) {
        // Only the open-file request gets a path; any other request gets a default answer.
        return r.Kind == TDialogKind::OpenFile ? TDialogAnswer{mrOk, "/pictures/logo.jpg"} : TDialogAnswer{};
    };
    CreateProj_Wizard->SearchProjectLogo_Btn->click();
    ASSERT_EQ(RequestsOf(TDialogKind::OpenFile).size(), 1u);
    // The filter string is compared verbatim, including its separators and spacing.
    EXPECT_EQ(RequestsOf(TDialogKind::OpenFile)[0].Filter, "Bilddateien|*.bmp; *.gif; *.jpg|Alle Dateien|*.*");
    EXPECT_EQ(CreateProj_Wizard->Proj_Logo->text(), "/pictures/logo.jpg");
    // Cancelled: the edit takes the dialog's file name all the same.
    Answer = nullptr;
    CreateProj_Wizard->Proj_Logo->setText("typed.jpg");
    CreateProj_Wizard->SearchProjectLogo_Btn->click();
    EXPECT_EQ(CreateProj_Wizard->Proj_Logo->text(), "/pictures/logo.jpg");
}

TEST_F(WizardTest, TranslatableTextsAreThoseOfTheLanguageFile)
{
    // Writing the wizard's defaults into an empty file gives exactly the
    // keys the shipped file has for it.
    CreateForm(FormWelcome);
    PutFile("empty.lng", "");
    TLngINISupp translator;
    translator.SetFileName("empty.lng");
    translator.WriteDefaults();
    TIniData written;
    // The file is reloaded from Program + "empty.lng", so PutFile and the translator both resolve
    // "empty.lng" against Program.
    ASSERT_TRUE(written.LoadFromFile(Program + "empty.lng"));
    TIniData shipped;
    ASSERT_TRUE(shipped.LoadFromFile(Program + "english.lng"));
    for (const char* section : {"CreateProj_Wizard", "FormMain", "FormWelcome"}) {
        TStrings keys = written.ReadSection(section);
        TStrings expected;
        for (const std::string& key : shipped.ReadSection(section))
            if (shipped.ReadString(section, key, "") != "-") // separators carry no text
                expected.push_back(key);
        // Sorting both lists compares the sets of keys, whatever order each file keeps them in.
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected) << section;
        for (const std::string& key : keys)
            EXPECT_EQ(written.ReadString(section, key, "?"), shipped.ReadString(section, key, "!"))
                << section << "." << key;
    }
}
