/*
 * A modal dialog edits one project's descriptive settings: name, author, email, homepage,
 * subdirectory, gauge, stop-sign default object, description, credits and logo. ShowProject calls
 * FillFromProject, which remembers the project and copies its values into the widgets. bOKClick
 * checks every field first and only then writes all of them back before accepting, while Cancel
 * rejects and leaves the project untouched. Between loading and OK the logo's path is held only in
 * Image1's tooltip, which FillFromProject and LoadLogo set and bOKClick reads. A ProjectClosing
 * signal forgets the remembered project, so OK on a closed project just closes the dialog.
 */
#include "editor/formprojectproperties.h"

#include "editor/appforms.h"
#include "editor/formmain.h"
#include "editor/frmeditor.h"
#include "editor/msginisupp.h"
#include "editor/numberfields.h"
#include "editor/editorwindows.h"
#include "editor/vclwidgets.h"
#include "model/vlhelpers.h"
#include "model/vlproject.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TFormProjectProperties* FormProjectProperties = nullptr;

// When set, bSelectStopSignClick uses this instead of the selection window; it fills the path and
// returns whether a file was chosen.
std::function<bool(std::string&)> TFormProjectProperties::SelectObjectFile;

namespace {

// Fixed size of the logo frame in pixels; the picture is scaled into the frame's contents, not
// into these full numbers.
constexpr int LogoWidth = 240;
constexpr int LogoHeight = 180;
constexpr int DefaultGauge = 1435;

// The object selection window's pick, once that window offers one.
template <class TForm>
bool PickWithSelectionWindow(TForm* form, std::string& file)
{
    // Checked at compile time: only a form type with a SelectedPath convertible to std::string can
    // offer a pick, and any other type always yields false.
    if constexpr (requires { std::string(form->SelectedPath); }) {
        // A missing window, or one closed other than with OK, leaves file as it was.
        if (!form || ShowModal(form) != mrOk)
            return false;
        file = form->SelectedPath;
        return true;
    } else {
        return false;
    }
}

// A memo's lines for a project text whose lines end in CR LF, and back.
QString TextToMemo(const std::string& text)
{
    QStringList lines;
    for (const std::string& line : SplitLines(text))
        lines.append(AnsiToQ(line));
    // The memo separates lines with '\n', so the CR LF of the project text is not carried into the
    // editor.
    return lines.join('\n');
}

std::string MemoToText(const QPlainTextEdit* memo)
{
    std::string text;
    // Every line, the last included, gets "\r\n" after it, so a memo holding "a" and "b" on two
    // lines gives "a\r\nb\r\n".
    for (const std::string& line : SplitLines(QToAnsi(memo->toPlainText())))
        text += line + "\r\n";
    return text;
}

// A picture file named the way the project names files (ANSI, any
// separator and letter case), read from disk.
QImage ReadPicture(const std::string& ansiPath)
{
    QImageReader reader(QString::fromStdString(DiskPath(ansiPath)));
    // Applies the orientation stored in the file, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    // A missing or unreadable file gives a null image, which every caller tests.
    return reader.read();
}

// The logo within the frame, which it must not cover.
QPixmap LogoPixmap(const QImage& logo, const QLabel* frame)
{
    // Scaled to the frame's contents rect with the aspect ratio kept: were the contents 236 x 176,
    // an 800 x 400 picture would become 236 x 118.
    return QPixmap::fromImage(logo.scaled(frame->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

TFormProjectProperties::TFormProjectProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormProjectProperties");
    setWindowTitle("Project Properties");
    setModal(true);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    SetTranslatable(PageControl1->tabBar(), false);

    tsMain = Named(new QWidget, "tsMain");
    PageControl1->addTab(tsMain, "Main");
    auto* main = new QVBoxLayout(tsMain);
    // Creates a labeled edit on the page, captions its label and appends it to that page's layout.
    auto labeled = [](QWidget* page, QVBoxLayout* layout, const char* name, const char* caption) {
        auto* edit = new TLabeledEdit(page, name);
        edit->EditLabel()->setText(caption);
        layout->addWidget(edit);
        return edit;
    };
    leProjectname = labeled(tsMain, main, "leProjectname", "Project name");
    leAuthor = labeled(tsMain, main, "leAuthor", "Author (your name)");
    leEmail = labeled(tsMain, main, "leEmail", "Author Email address");
    leHomepage = labeled(tsMain, main, "leHomepage", "Route or author homepage URL (http://...)");
    leSubDir = labeled(tsMain, main, "leSubDir", "Subdirectory (for railway/route and railway/object)");
    main->addStretch();

    tsEnvironment = Named(new QWidget, "tsEnvironment");
    PageControl1->addTab(tsEnvironment, "Environment");
    auto* environment = new QVBoxLayout(tsEnvironment);
    leGauge = labeled(tsEnvironment, environment, "leGauge", "Gauge (mm, i.e. 1435 or 1000)");
    GroupBox1 = Named(new QGroupBox("   Default Objects   ", tsEnvironment), "GroupBox1");
    auto* defaults = new QHBoxLayout(GroupBox1);
    lStopSign = Named(new QLabel("Stop Sign", GroupBox1), "lStopSign");
    edDOStopsign = Named(new QLineEdit(GroupBox1), "edDOStopsign");
    bSelectStopSign = Named(new QPushButton("select...", GroupBox1), "bSelectStopSign");
    // Not auto-default, so Enter keeps pressing OK even while this button has focus.
    bSelectStopSign->setAutoDefault(false);
    defaults->addWidget(lStopSign);
    defaults->addWidget(edDOStopsign, 1);
    defaults->addWidget(bSelectStopSign);
    environment->addWidget(GroupBox1);
    environment->addStretch();

    tsPresentation = Named(new QWidget, "tsPresentation");
    PageControl1->addTab(tsPresentation, "Presentation");
    auto* presentation = new QGridLayout(tsPresentation);
    lDescription = Named(new QLabel("Description", tsPresentation), "lDescription");
    memoDescription = Named(new QPlainTextEdit(tsPresentation), "memoDescription");
    lCredits = Named(new QLabel("Additional Credits", tsPresentation), "lCredits");
    memoCredits = Named(new QPlainTextEdit(tsPresentation), "memoCredits");
    lLogo = Named(new QLabel("Logo or screenshot", tsPresentation), "lLogo");
    Image1 = Named(new QLabel(tsPresentation), "Image1");
    Image1->setFixedSize(LogoWidth, LogoHeight);
    Image1->setAlignment(Qt::AlignCenter);
    // A styled frame shows all four sides; a sunken panel's light sides
    // vanish against the page.
    Image1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // A picture, not a text of the language file.
    SetTranslatable(Image1, false);
    bLoadLogo = Named(new QPushButton("Load...", tsPresentation), "bLoadLogo");
    bLoadLogo->setAutoDefault(false);
    presentation->addWidget(lDescription, 0, 0);
    presentation->addWidget(memoDescription, 1, 0);
    presentation->addWidget(lCredits, 2, 0);
    presentation->addWidget(memoCredits, 3, 0);
    presentation->addWidget(lLogo, 0, 1);
    // Spans rows 1 to 3 so the fixed frame stands beside both memos, aligned to the top.
    presentation->addWidget(Image1, 1, 1, 3, 1, Qt::AlignTop);
    presentation->addWidget(bLoadLogo, 4, 1);

    bOK = Named(new QPushButton("OK", this), "bOK");
    bOK->setDefault(true);
    bCancel = Named(new QPushButton("&Cancel", this), "bCancel");
    bCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    OpenPictureDialog1 = new TOpenDialog(this, "OpenPictureDialog1");
    OpenPictureDialog1->Title = "Load logo or screenshot";
    OpenPictureDialog1->Filter = "Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif|All files|*.*";

    connect(bLoadLogo, &QPushButton::clicked, this, &TFormProjectProperties::bLoadLogoClick);
    connect(bSelectStopSign, &QPushButton::clicked, this, &TFormProjectProperties::bSelectStopSignClick);
    connect(bOK, &QPushButton::clicked, this, &TFormProjectProperties::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without the main form or its editor, no connection is made, and closing a project will not
    // clear Project here.
    if (FormMain && FormMain->FrmEditor)
        connect(FormMain->FrmEditor, &TFrmEditor::ProjectClosing, this, [this](TVLProject* project) {
            // Only the project this dialog holds is forgotten; closing any other project changes
            // nothing.
            if (Project == project)
                Project = nullptr;
        });
}

void TFormProjectProperties::FillFromProject(TVLProject* project)
{
    Project = project;
    // A null project is still stored, and the widgets keep whatever they showed before.
    if (!Project)
        return;
    leProjectname->SetText(Project->ProjectName);
    leAuthor->SetText(Project->Author);
    leEmail->SetText(Project->AuthorEmailAddress);
    leHomepage->SetText(Project->HomepageUrl);
    leSubDir->SetText(Project->RouteFilesSubDir);
    leGauge->SetText(std::to_string(Project->Gauge));
    // The stop sign is the "stopsign" entry of the project's default objects.
    edDOStopsign->setText(AnsiToQ(GetValue(Project->DefaultObjects, "stopsign")));
    memoDescription->setPlainText(TextToMemo(Project->Description));
    memoCredits->setPlainText(TextToMemo(Project->Credits));
    // Cleared first so that a previous project's logo does not stay when this one has none or it
    // cannot be read.
    Image1->clear();
    // The path goes into the tooltip even when the picture is unreadable, so OK writes the same
    // path back.
    Image1->setToolTip(AnsiToQ(Project->LogoPath));
    if (!Project->LogoPath.empty() && FileExists(DiskPath(Project->LogoPath))) {
        const QImage logo = ReadPicture(Project->LogoPath);
        if (!logo.isNull())
            Image1->setPixmap(LogoPixmap(logo, Image1));
    }
    PageControl1->setCurrentIndex(0);
}

int TFormProjectProperties::ShowProject(TVLProject* project)
{
    FillFromProject(project);
    // With no project the dialog is not shown and the call reports mrCancel.
    if (!Project)
        return mrCancel;
    return ShowModal(this);
}

bool TFormProjectProperties::LoadLogo(const std::string& path)
{
    const QImage logo = ReadPicture(path);
    if (logo.isNull()) {
        // The logo shown so far, and its path, stay. A picture that could
        // be read but not held is told by its size.
        const QSize size = QImageReader(QString::fromStdString(DiskPath(path))).size();
        // The reader's limit is given in megabytes, and 0 means no limit, hence the limit > 0
        // test. The estimate is 4 bytes per pixel: with a limit of 256, i.e. 268435456 bytes, a
        // 10000 x 8000 picture needs 320000000 bytes and gets the too-large message.
        const qint64 limit = static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024;
        // An invalid size means even the header could not be read, which falls to the plain
        // bad-logo message.
        if (size.isValid() && limit > 0 && static_cast<qint64>(size.width()) * size.height() * 4 > limit)
            MessageDlg(GetMessageText("uprojprops_logo_too_large") + path + "\r\n" + std::to_string(size.width()) +
                           " x " + std::to_string(size.height()) + " Pixel",
                       mtError, mbOK);
        else
            MessageDlg(GetMessageText("uprojprops_badlogo") + path, mtError, mbOK);
        return false;
    }
    Image1->setPixmap(LogoPixmap(logo, Image1));
    Image1->setToolTip(AnsiToQ(path));
    return true;
}

void TFormProjectProperties::bLoadLogoClick()
{
    // The dialog opens at the current logo's path, taken from the tooltip.
    OpenPictureDialog1->FileName = DiskPath(QToAnsi(Image1->toolTip()));
    if (!OpenPictureDialog1->Execute())
        return;
    // ModelName gives no value when the chosen path cannot be held in the project's ANSI naming;
    // then only a warning is shown.
    if (const auto path = ModelName(OpenPictureDialog1->FileName))
        LoadLogo(*path);
    else
        MessageDlg(GetMessageText("tmain_name_not_ansi"), mtWarning, mbOK);
}

void TFormProjectProperties::bSelectStopSignClick()
{
    std::string file;
    // The installed callback takes precedence; otherwise the object selection window is asked.
    const bool chosen = SelectObjectFile ? SelectObjectFile(file) : PickWithSelectionWindow(FormSelectObject, file);
    // On a cancelled pick the field keeps its text.
    if (chosen)
        edDOStopsign->setText(AnsiToQ(file));
}

void TFormProjectProperties::bOKClick()
{
    if (Project) {
        int gauge = 0;
        // The gauge must be a whole number from 1 to 10000; a refused value keeps the dialog open
        // with nothing written.
        if (!ReadWholeEdit(leGauge, 1, 10000, gauge))
            return;
        // Each of these is one line of the project file.
        for (TLabeledEdit* edit : {leProjectname, leAuthor, leEmail, leHomepage, leSubDir})
            if (!CheckEditText(edit))
                return;
        if (!CheckEditText(edDOStopsign, "lStopSign"))
            return;
        // All checks come before the first assignment, so any refusal leaves the project exactly
        // as it was.
        Project->ProjectName = leProjectname->Text();
        Project->Author = leAuthor->Text();
        Project->AuthorEmailAddress = leEmail->Text();
        Project->HomepageUrl = leHomepage->Text();
        Project->Description = MemoToText(memoDescription);
        Project->Credits = MemoToText(memoCredits);
        Project->Gauge = gauge;
        SetValue(Project->DefaultObjects, "stopsign", QToAnsi(edDOStopsign->text()));
        Project->RouteFilesSubDir = leSubDir->Text();
        // The tooltip is the only place the logo path is kept while the dialog is open.
        Project->LogoPath = QToAnsi(Image1->toolTip());
    }
    // Also reached with no project, which then just closes the dialog.
    accept();
}
