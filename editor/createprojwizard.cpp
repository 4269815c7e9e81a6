/*
 * Walks the user through four pages to fill in a new route project and, on Finish, hands it to the
 * main form's editor. Back and Next move between pages through EnterPage, which keeps Back's
 * visibility and Next's caption in step with the page. Next checks only the fields on the current
 * page, while Finish checks all of them through CheckPage(-1). Every showing calls PrepareShow,
 * which returns to the first page and draws a fresh developer number. BuildProject turns the
 * fields into a TVLProject, and SetProject puts it in place of the editor's open project, then
 * closes the dialog whether or not that worked.
 */
#include "editor/createprojwizard.h"

#include "editor/appforms.h"
#include "editor/formmain.h"
#include "editor/frmeditor.h"
#include "editor/lnginisupp.h"
#include "editor/msginisupp.h"
#include "editor/numberfields.h"
#include "editor/vclwidgets.h"
#include "model/vlproject.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <random>

TCreateProj_Wizard* CreateProj_Wizard = nullptr;

namespace {

// Must equal the number of pages added in the constructor: EnterPage clamps to it, and its last
// index is where Next becomes Finish.
constexpr int PageCount = 4;

// Memo text as the model keeps it: ANSI bytes, lines separated by CR LF.
std::string MemoText(const QPlainTextEdit* memo)
{
    const TStrings lines = SplitLines(QToAnsi(memo->toPlainText()));
    std::string text;
    // No separator follows the last line, so lines "a" and "b" give "a\r\nb"; the credits in
    // BuildProject differ by ending every line with CR LF.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

TCreateProj_Wizard::TCreateProj_Wizard(QWidget* parent) : QDialog(parent)
{
    setObjectName("CreateProj_Wizard");
    setWindowTitle("Velkast - Create project...");
    setModal(true);

    // A page control whose tabs are not used for navigation.
    auto* pages = new QTabWidget(this);
    pages->setObjectName("PageControl1");
    // With the tab bar hidden, the page can change only through EnterPage, so the button states
    // set there cannot fall out of step with the page.
    pages->tabBar()->hide();
    // The tab bar's own scroll buttons are no texts of this window.
    SetTranslatable(pages->tabBar(), false);
    // PageControl1 and FPages point to the same widget; the code below works through FPages.
    PageControl1 = pages;

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    Label1 = new QLabel("Welcome to the Velkast Projectwizard!", TabSheet1);
    Label1->setObjectName("Label1");
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label1->setFont(big);
    Label2 = new QLabel("This Wizard will help you by creating your projects for Velkast.", TabSheet1);
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);
    Label3 = new QLabel("Click now on \"Next\" to begin!", TabSheet1);
    Label3->setObjectName("Label3");
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->addWidget(Label1);
    page1->addWidget(Label2);
    page1->addStretch();
    page1->addWidget(Label3);
    pages->addTab(TabSheet1, "Welcome");

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    auto* name = new TLabeledEdit(TabSheet2, "Proj_Name");
    name->EditLabel()->setText("Projectname:");
    Proj_Name = name->Edit();
    auto* author = new TLabeledEdit(TabSheet2, "Proj_Author");
    author->EditLabel()->setText("Your Name:");
    Proj_Author = author->Edit();
    lProj_Description = new QLabel("Projectdescription:", TabSheet2);
    lProj_Description->setObjectName("lProj_Description");
    Proj_Description = new QPlainTextEdit(TabSheet2);
    Proj_Description->setObjectName("Proj_Description");
    lProj_Description->setBuddy(Proj_Description);
    auto* page2 = new QVBoxLayout(TabSheet2);
    page2->addWidget(name);
    page2->addWidget(author);
    page2->addWidget(lProj_Description);
    // The stretch factor gives the memo the height left over by the two edits and the label.
    page2->addWidget(Proj_Description, 1);
    pages->addTab(TabSheet2, "Project");

    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    auto* homepage = new TLabeledEdit(TabSheet3, "Proj_Homepage");
    homepage->EditLabel()->setText("Homepage:");
    Proj_Homepage = homepage->Edit();
    auto* email = new TLabeledEdit(TabSheet3, "Proj_email");
    email->EditLabel()->setText("E-mail adress:");
    Proj_email = email->Edit();
    lProj_Credits = new QLabel("Credits:", TabSheet3);
    lProj_Credits->setObjectName("lProj_Credits");
    Proj_Credits = new QPlainTextEdit(TabSheet3);
    Proj_Credits->setObjectName("Proj_Credits");
    lProj_Credits->setBuddy(Proj_Credits);
    auto* page3 = new QVBoxLayout(TabSheet3);
    page3->addWidget(homepage);
    page3->addWidget(email);
    page3->addWidget(lProj_Credits);
    page3->addWidget(Proj_Credits, 1);
    pages->addTab(TabSheet3, "Contact and credits");

    TabSheet4 = new QWidget;
    TabSheet4->setObjectName("TabSheet4");
    auto* logo = new TLabeledEdit(TabSheet4, "Proj_Logo");
    logo->EditLabel()->setText("Projectlogo:");
    Proj_Logo = logo->Edit();
    SearchProjectLogo_Btn = new QPushButton("...", TabSheet4);
    SearchProjectLogo_Btn->setObjectName("SearchProjectLogo_Btn");
    SearchProjectLogo_Btn->setAutoDefault(false);
    auto* page4 = new QVBoxLayout(TabSheet4);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(logo, 1);
    logoRow->addWidget(SearchProjectLogo_Btn, 0, Qt::AlignBottom);
    page4->addLayout(logoRow);
    page4->addStretch();
    pages->addTab(TabSheet4, "Project logo");

    Back = new QPushButton("< &Back", this);
    Back->setObjectName("Back");
    Back->setAutoDefault(false);
    Next = new QPushButton("&Next >", this);
    Next->setObjectName("Next");
    // Next is the default button, so Enter advances or finishes; the other buttons turn
    // auto-default off so that focusing them does not take Enter away from Next.
    Next->setDefault(true);
    Cancel = new QPushButton("&Cancel", this);
    Cancel->setObjectName("Cancel");
    Cancel->setAutoDefault(false);

    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
    OpenDialog1->Title = "Select project logo";
    OpenDialog1->Filter = "Bilddateien|*.bmp; *.gif; *.jpg|Alle Dateien|*.*";

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Back);
    buttons->addWidget(Next);
    buttons->addSpacing(12);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(480, 360);

    FPages = pages;
    connect(Back, &QPushButton::clicked, this, &TCreateProj_Wizard::BackClick);
    connect(Next, &QPushButton::clicked, this, &TCreateProj_Wizard::NextClick);
    connect(Cancel, &QPushButton::clicked, this, &TCreateProj_Wizard::CancelClick);
    connect(SearchProjectLogo_Btn, &QPushButton::clicked, this, &TCreateProj_Wizard::SearchProjectLogo_BtnClick);
    // Runs only after Back and Next exist, since EnterPage sets both; on the first page it hides
    // Back.
    EnterPage(0);
}

std::int32_t TCreateProj_Wizard::DeveloperNumber() const
{
    return FDeveloperNumber;
}

int TCreateProj_Wizard::ActivePage() const
{
    return FPages->currentIndex();
}

void TCreateProj_Wizard::PrepareShow()
{
    EnterPage(0);
    // Seeded from the clock at each call, so each showing draws a number independent of the last;
    // the 32-bit cast keeps only the low bits of the tick count.
    std::mt19937 generator(static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    // Both bounds are inclusive, so the number always has eight digits and starts with a digit
    // from 1 to 8.
    std::uniform_int_distribution<std::int32_t> digits(10000000, 89999999);
    FDeveloperNumber = digits(generator);
}

void TCreateProj_Wizard::showEvent(QShowEvent* event)
{
    // Called before the base handler, so the first page and the new number are in place by the
    // time the dialog appears.
    PrepareShow();
    QDialog::showEvent(event);
}

void TCreateProj_Wizard::EnterPage(int page)
{
    // Out-of-range requests land on the nearest page: EnterPage(5) shows page 3, keeps Back
    // visible and makes Next read "&Finish >"; EnterPage(0) hides Back.
    page = std::clamp(page, 0, PageCount - 1);
    FPages->setCurrentIndex(page);
    Back->setVisible(page > 0);
    Next->setText(page == PageCount - 1 ? "&Finish >" : "&Next >");
}

void TCreateProj_Wizard::BackClick()
{
    if (ActivePage() > 0)
        EnterPage(ActivePage() - 1);
}

void TCreateProj_Wizard::NextClick()
{
    // On the last page Next acts as Finish, and SetProject checks every page itself; elsewhere
    // only the current page must pass before moving on.
    if (ActivePage() == PageCount - 1)
        SetProject();
    else if (CheckPage(ActivePage()))
        EnterPage(ActivePage() + 1);
}

bool TCreateProj_Wizard::CheckPage(int page)
{
    // Gives the index of the page holding the field, or the page count when no page holds it,
    // which never matches a valid page; Proj_Name lies on TabSheet2, so it gives 1.
    auto pageOf = [this](QWidget* field) {
        int index = 0;
        while (index < FPages->count() && !FPages->widget(index)->isAncestorOf(field))
            ++index;
        return index;
    };
    // A page of -1 makes every field count, as Finish asks.
    auto onPage = [&](QWidget* field) { return page < 0 || pageOf(field) == page; };
    // Both names are needed; told where they are typed, not at the end.
    for (const auto& [edit, key] :
         {std::pair{Proj_Name, "twizard_no_prjname"}, std::pair{Proj_Author, "twizard_no_name"}})
        if (onPage(edit) && edit->text().isEmpty()) {
            // Shows the field's page first so the warning and the focus land where the user sees
            // the empty edit; an empty author found at Finish returns to page 1.
            EnterPage(pageOf(edit));
            MessageDlg(GetMessageText(key), mtWarning, mbOK);
            edit->setFocus();
            return false;
        }
    // Each of these is one line of the project file.
    for (QLineEdit* edit : {Proj_Name, Proj_Author, Proj_Homepage, Proj_email, Proj_Logo}) {
        // The cast relies on each listed edit having the TLabeledEdit built for it in the
        // constructor as its parent widget.
        if (onPage(edit) && !CheckEditText(static_cast<TLabeledEdit*>(edit->parentWidget()))) {
            // The refusal showed the field's page; the buttons follow.
            EnterPage(ActivePage());
            return false;
        }
    }
    return true;
}

void TCreateProj_Wizard::CancelClick()
{
    // Only a Yes closes the dialog; nothing here clears the fields, so they keep their texts for
    // the next showing.
    if (MessageDlg(GetMessageText("twizard_close"), mtConfirmation, mbYesNo) == mrYes)
        reject();
}

void TCreateProj_Wizard::SearchProjectLogo_BtnClick()
{
    // The edit takes the dialog's file name whether or not a file was chosen.
    OpenDialog1->Execute();
    // The project file names the logo in its own code page.
    if (!OpenDialog1->FileName.empty() && !ModelName(OpenDialog1->FileName)) {
        // The edit keeps its earlier text when the chosen name is refused.
        MessageDlg(GetMessageText("tmain_name_not_ansi"), mtWarning, mbOK);
        return;
    }
    Proj_Logo->setText(QString::fromStdString(OpenDialog1->FileName));
}

std::unique_ptr<TVLProject> TCreateProj_Wizard::BuildProject() const
{
    auto project = std::make_unique<TVLProject>();
    project->ProjectName = QToAnsi(Proj_Name->text());
    project->Author = QToAnsi(Proj_Author->text());
    project->Description = MemoText(Proj_Description);
    project->HomepageUrl = QToAnsi(Proj_Homepage->text());
    project->AuthorEmailAddress = QToAnsi(Proj_email->text());
    project->LogoPath = QToAnsi(Proj_Logo->text());
    // The number drawn when the dialog was last shown, the same value DeveloperNumber() reports.
    project->DeveloperId = FDeveloperNumber;
    std::string credits;
    for (const std::string& line : SplitLines(QToAnsi(Proj_Credits->toPlainText())))
        credits += line + "\r\n";
    project->Credits = credits;
    return project;
}

void TCreateProj_Wizard::SetProject()
{
    // With -1 every page is checked; a failure leaves the wizard open on the page of the offending
    // field.
    if (!CheckPage(-1))
        return;
    bool failed = false;
    try {
        std::unique_ptr<TVLProject> project = BuildProject();
        // Without the main form or its editor there is nowhere to put the project, and that counts
        // as a failure.
        if (FormMain && FormMain->FrmEditor) {
            if (FormMain->FrmEditor->Project) {
                // The old project is closed and its commands disabled first, so the commands are
                // enabled again only once the new project is in place.
                FormMain->FrmEditor->CloseProject();
                FormMain->EnableProjectCommands(false);
            }
            FormMain->FrmEditor->SetProject(std::move(project));
            FormMain->EnableProjectCommands(true);
            FormMain->FrmEditor->show();
            FormMain->FrmEditor->RefreshEditor();
        } else {
            failed = true;
        }
    } catch (...) {
        // Any exception, from building the project or from the editor calls, ends in the same
        // failure message; the unique_ptr frees a project not yet handed over.
        failed = true;
    }
    if (failed) {
        // The wizard closes either way once both names were given; a result
        // other than OK tells the New command that nothing was created.
        MessageDlg(GetMessageText("twizard_create_failed"), mtError, mbOK);
        done(mrCancel);
        return;
    }
    // Reached only when the editor took the project, which tells the caller that it was created.
    accept();
}
