/*
 * Options dialog together with the settings it holds for the session. FormCreate loads them from
 * set.ini in the program folder into member fields and into the dialog's controls. When the ini
 * file names no BVE folder, FormCreate takes one from the registry or asks the user, then writes
 * it back. Each program-started showing resets the boxes from the fields. OK checks every number,
 * writes all settings to set.ini and copies the controls into the fields. Cancel only closes,
 * although a few boxes write to set.ini as soon as they are cleared.
 */
#include "editor/formoptions.h"

#include "editor/appforms.h"
#include "editor/formsetbvefolder.h"
#include "editor/msginisupp.h"
#include "editor/numberfields.h"
#include "editor/vclwidgets.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <limits>

// The language file named by DefaultLanguage in set.ini (default "english.lng"). FormCreate sets
// it; OK changes only the ini entry, not this variable.
std::string LanguageFileName;
TFormOptions* FormOptions = nullptr;

namespace {

// The arrow keys' step in centimetres: 0 would stop them.
constexpr int MinArrowStep = 1;
// Upper bound of the arrow key step in centimetres, that is 100 m. Both bounds apply to the live
// update and to OK.
constexpr int MaxArrowStep = 10000;

// Reads an edit as an integer the way the ini file parses one; text that does not parse gives def.
std::int32_t EditInteger(const QLineEdit* edit, std::int32_t def)
{
    std::int32_t value = def;
    if (!IniParseInteger(QToAnsi(edit->text()), value))
        return def;
    return value;
}

// Paths to and from the file system go through Qt's local file name encoding, unlike the other
// texts, which use AnsiToQ and QToAnsi.
QString NativeToQ(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string QToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

// The controls are built first because FormCreate fills them from set.ini.
TFormOptions::TFormOptions(QWidget* parent) : QDialog(parent)
{
    BuildControls();
    FormCreate();
}

TFormOptions::~TFormOptions() = default;

// Creates the three pages and the buttons, giving each control an object name through Named.
// FormCreate and FormShow replace the check states set here.
void TFormOptions::BuildControls()
{
    setObjectName("FormOptions");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);
    // The tab bar's scroll buttons are Qt's own, not texts of this window;
    // the tabs' captions are the pages' own texts.
    SetTranslatable(PageControl1->tabBar(), false);

    TabGeneral = Named(new QWidget, "TabGeneral");
    PageControl1->addTab(TabGeneral, "General");
    auto* general = new QVBoxLayout(TabGeneral);
    gbBveFolder = Named(new QGroupBox("BVE directory", TabGeneral), "gbBveFolder");
    auto* bve = new QHBoxLayout(gbBveFolder);
    BVE_Folder_Set = new TPanel(gbBveFolder, "BVE_Folder_Set");
    BVE_Folder_Set->setMinimumWidth(260);
    // It shows the chosen folder: a text from the language file would show
    // a folder that is not the one in use.
    SetTranslatable(BVE_Folder_Set, false);
    bve->addWidget(BVE_Folder_Set, 1);
    BveFolderSearchButton = Named(new QPushButton("browse...", gbBveFolder), "BveFolderSearchButton");
    bve->addWidget(BveFolderSearchButton);
    general->addWidget(gbBveFolder);
    auto* grid = new QGridLayout;
    lObjFolder = Named(new QLabel("Object folder:", TabGeneral), "lObjFolder");
    edObjFolder = Named(new QLineEdit(TabGeneral), "edObjFolder");
    grid->addWidget(lObjFolder, 0, 0);
    grid->addWidget(edObjFolder, 0, 1, 1, 2);
    lDefLanguage = Named(new QLabel("Default language:", TabGeneral), "lDefLanguage");
    edDefLanguage = Named(new QLineEdit(TabGeneral), "edDefLanguage");
    bBrowseLanguageFile = Named(new QPushButton("...", TabGeneral), "bBrowseLanguageFile");
    bBrowseLanguageFile->setMaximumWidth(32);
    grid->addWidget(lDefLanguage, 1, 0);
    grid->addWidget(edDefLanguage, 1, 1);
    grid->addWidget(bBrowseLanguageFile, 1, 2);
    general->addLayout(grid);
    StructureViewer_Check =
        Named(new QCheckBox("internal Objectpreview (not installed)", TabGeneral), "StructureViewer_Check");
    StructureViewer_Check->setEnabled(false);
    general->addWidget(StructureViewer_Check);
    AutoUpdate_Check = Named(new QCheckBox("Automatically search for Updates", TabGeneral), "AutoUpdate_Check");
    AutoUpdate_Check->setEnabled(false);
    general->addWidget(AutoUpdate_Check);
    general->addStretch();

    TabEditor = Named(new QWidget, "TabEditor");
    PageControl1->addTab(TabEditor, "Editor");
    auto* editor = new QVBoxLayout(TabEditor);
    CheckBoxCopyTrackPropLast = Named(new QCheckBox("New tracks copy the properties of the last active track",
                                                    TabEditor), "CheckBoxCopyTrackPropLast");
    CheckBoxCopyTrackPropLast->setChecked(true);
    CheckBoxCopyTrackPropClip = Named(new QCheckBox("New tracks copy the properties from the track clipboard",
                                                    TabEditor), "CheckBoxCopyTrackPropClip");
    cbFit4m = Named(new QCheckBox("Snap dropped points 4 m or 15 m beside a parallel track", TabEditor), "cbFit4m");
    cbFit4m->setChecked(true);
    cbMinimumlength = Named(new QCheckBox("New tracks are at least 25 m long", TabEditor), "cbMinimumlength");
    cbMinimumlength->setChecked(true);
    cbNewConnFixed = Named(new QCheckBox("New tracks are fixed", TabEditor), "cbNewConnFixed");
    cbNewConnFixed->setChecked(true);
    for (QCheckBox* box : {CheckBoxCopyTrackPropLast, CheckBoxCopyTrackPropClip, cbFit4m, cbMinimumlength, cbNewConnFixed})
        editor->addWidget(box);
    auto* step = new QHBoxLayout;
    lArrowStepSize = Named(new QLabel("Arrow key step (cm):", TabEditor), "lArrowStepSize");
    edArrowStepSize = Named(new QLineEdit(TabEditor), "edArrowStepSize");
    step->addWidget(lArrowStepSize);
    step->addWidget(edArrowStepSize);
    editor->addLayout(step);
    editor->addStretch();

    TabExport = Named(new QWidget, "TabExport");
    PageControl1->addTab(TabExport, "Export");
    auto* exportGrid = new QGridLayout(TabExport);
    lDistanceBeyondLast = Named(new QLabel("Track beyond the last stop (m):", TabExport), "lDistanceBeyondLast");
    edDistanceBeyondLast = Named(new QLineEdit(TabExport), "edDistanceBeyondLast");
    lMaxCurveSmooth = Named(new QLabel("Curves above this radius are written straight (m):", TabExport),
                            "lMaxCurveSmooth");
    edMaxCurveSmooth = Named(new QLineEdit(TabExport), "edMaxCurveSmooth");
    lShortestCurve = Named(new QLabel("Shortest curve radius (m):", TabExport), "lShortestCurve");
    edShortestCurve = Named(new QLineEdit(TabExport), "edShortestCurve");
    exportGrid->addWidget(lDistanceBeyondLast, 0, 0);
    exportGrid->addWidget(edDistanceBeyondLast, 0, 1);
    exportGrid->addWidget(lMaxCurveSmooth, 1, 0);
    exportGrid->addWidget(edMaxCurveSmooth, 1, 1);
    exportGrid->addWidget(lShortestCurve, 2, 0);
    exportGrid->addWidget(edShortestCurve, 2, 1);
    cbCurvedSecondary = Named(new QCheckBox("Curved secondary tracks", TabExport), "cbCurvedSecondary");
    exportGrid->addWidget(cbCurvedSecondary, 3, 0, 1, 2);
    exportGrid->setRowStretch(4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Btn_OK = Named(new QPushButton("OK", this), "Btn_OK");
    Btn_OK->setDefault(true);
    Btn_Cancel = Named(new QPushButton("Cancel", this), "Btn_Cancel");
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);

    // These handlers are connected to toggled rather than clicked, so they also run when FormShow
    // or another handler changes a box from code. Setting StructureViewer_Check may show the
    // strview message, and each copy box clears the other.
    connect(StructureViewer_Check, &QCheckBox::toggled, this, [this] { StructureViewer_CheckClick(); });
    connect(AutoUpdate_Check, &QCheckBox::toggled, this, [this] { AutoUpdate_CheckClick(); });
    connect(CheckBoxCopyTrackPropLast, &QCheckBox::toggled, this, [this] { CheckBoxCopyTrackPropLastClick(); });
    connect(CheckBoxCopyTrackPropClip, &QCheckBox::toggled, this, [this] { CheckBoxCopyTrackPropClipClick(); });
    // Each valid text takes effect in ArrowStepSize at once, before OK.
    connect(edArrowStepSize, &QLineEdit::textChanged, this, [this] { edArrowStepSizeChange(); });
    connect(bBrowseLanguageFile, &QPushButton::clicked, this, [this] { bBrowseLanguageFileClick(); });
    connect(BveFolderSearchButton, &QPushButton::clicked, this, [this] { BveFolderSearchButtonClick(); });
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });
}

// Loads the settings in a fixed order. The language file comes first, then the BVE folder, which
// may open dialogs whose questions come from that language file.
void TFormOptions::FormCreate()
{
    ExePath = ProgramFolder();
    IniFile = std::make_unique<TIniFile>(ExePath + "set.ini");

    // The language file gives the texts of the questions asked below.
    LanguageFileName = IniFile->ReadString("Settings", "DefaultLanguage", "english.lng");
    // The folder comes from set.ini first, then from the value "Bve Folder" in the registry under
    // HKEY_LOCAL_MACHINE, then from the user. OpenKey is called with true, so the key may be
    // created. When the key cannot be opened, the registry is neither read nor written. A folder
    // found either way is copied into set.ini.
    BveFolder = IniFile->ReadString("Settings", "BVE_Folder", "");
    if (BveFolder.empty()) {
        TRegistry machine(THive::HKEY_LOCAL_MACHINE);
        bool open = machine.OpenKey("Software\\Velkast", true);
        std::string known = open ? machine.ReadString("Bve Folder") : std::string();
        if (!known.empty()) {
            BveFolder = known;
        } else {
            // A folder the user picks is stored in the registry too, provided the key opened.
            AskForBveFolder();
            if (open && !BveFolder.empty())
                machine.WriteString("Bve Folder", BveFolder);
        }
        if (!BveFolder.empty())
            IniFile->WriteString("Settings", "BVE_Folder", BveFolder);
    }

    // Only the exact text "True" shows the folder dialog again at start-up.
    if (IniFile->ReadString("Settings", "ShowConfigBveFolder", "") == "True")
        ShowBveFolderDialog();

    edObjFolder->setText(AnsiToQ(IniFile->ReadString("Settings", "ObjectFolder", "lib")));
    UseDeveloperMod = IniFile->ReadBool("Settings", "UseDeveloperMod", true);
    UseStructureViewer = IniFile->ReadBool("Settings", "UseStructureViewer", true);
    CopyPropLast = IniFile->ReadBool("TrackAdding", "CopyPropLast", true);
    CopyPropClip = IniFile->ReadBool("TrackAdding", "CopyPropClip", false);

    // With auto-update on, every start increments AutoUpdateNow, capped at the int32 maximum. When
    // the value read is 10, autoupdate.exe is started from the program folder and the counter is
    // reset to 0. Counting from 0, the eleventh start runs it.
    if (IniFile->ReadBool("Settings", "UseAutoUpdateEvery", false)) {
        UseAutoUpdate = true;
        AutoUpdateCounter = IniFile->ReadInteger("Settings", "AutoUpdateNow", 0);
        std::int64_t next = static_cast<std::int64_t>(AutoUpdateCounter) + 1;
        IniFile->WriteInteger("Settings", "AutoUpdateNow",
                              static_cast<std::int32_t>(std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max())));
        if (AutoUpdateCounter == 10) {
            ShellOpen(ExePath + "autoupdate.exe", "", ExePath);
            IniFile->WriteInteger("Settings", "AutoUpdateNow", 0);
        }
    }

    // The folder is shown after any dialog above, even when it is empty.
    ShowBveFolder(BveFolder);

    // The three editor boxes come from the [editor] section, and the session fields take their
    // states.
    cbFit4m->setChecked(IniFile->ReadBool("editor", "fit4m", true));
    cbMinimumlength->setChecked(IniFile->ReadBool("editor", "minlength", true));
    cbNewConnFixed->setChecked(IniFile->ReadBool("editor", "newconnfixed", true));
    NewConnFixed = cbNewConnFixed->isChecked();
    Fit4m = cbFit4m->isChecked();
    MinLength = cbMinimumlength->isChecked();

    // The ini file holds the step in metres (default 0.1), while the edit shows whole centimetres.
    // Example: 0.125 m gives 12.5, which rounds to 12 cm. A value that is not finite, or is 2e9 cm
    // or more, shows as 10.
    ArrowStepSize = IniFile->ReadFloat("editor", "ArrowStepSize", 0.1);
    double centimetres = std::nearbyint(ArrowStepSize * 100.0); // halves go to the even neighbour
    if (!(std::fabs(centimetres) < 2e9))
        centimetres = 10;
    edArrowStepSize->setText(QString::number(static_cast<long long>(centimetres)));
    // When the shown number lies outside 1 to 10000 cm, ArrowStepSize keeps the value read from
    // the file.
    edArrowStepSizeChange(); // the step is held in whole centimetres

    // The export numbers make a round trip through the edits: ReadInteger fills each edit, and
    // EditInteger parses it back into its field with the same default.
    edDistanceBeyondLast->setText(QString::number(IniFile->ReadInteger("export", "distancebeyondlast", 100)));
    edMaxCurveSmooth->setText(QString::number(IniFile->ReadInteger("export", "maxcurvesmooth", 4000)));
    edShortestCurve->setText(QString::number(IniFile->ReadInteger("export", "mincurvesmooth", 150)));
    cbCurvedSecondary->setChecked(IniFile->ReadBool("export", "CurvedSecondary", false));
    DistanceBeyondLast = EditInteger(edDistanceBeyondLast, 100);
    MaxCurveSmooth = EditInteger(edMaxCurveSmooth, 4000);
    MinCurveSmooth = EditInteger(edShortestCurve, 150);
    CurvedSecondary = cbCurvedSecondary->isChecked();

    // LanguageFileName is read again from the same key, and the edit shows the name as stored.
    LanguageFileName = IniFile->ReadString("Settings", "DefaultLanguage", "english.lng");
    edDefLanguage->setText(AnsiToQ(LanguageFileName));
}

// Repeats the folder dialog until it returns true with a folder set, or until the user answers the
// warning with anything but Yes. BveFolder may then stay empty.
void TFormOptions::AskForBveFolder()
{
    for (;;) {
        if (ShowBveFolderDialog() && !BveFolder.empty())
            return;
        int answer = MessageDlg(GetMessageText("toptions_no_bvefolder_start"), mtWarning, mbYes | mbNo);
        if (answer != mrYes)
            return;
    }
}

// Returns true at once when a folder is set. Otherwise it warns, opens the folder dialog on each
// Yes, and returns false on the first other answer.
bool TFormOptions::CheckBveFolder()
{
    while (BveFolder.empty()) {
        int answer = MessageDlg(GetMessageText("toptions_no_bvefolder"), mtWarning, mbYes | mbNo);
        if (answer != mrYes)
            return false;
        ShowBveFolderDialog();
    }
    return true;
}

// The folder dialog works on the same TIniFile object as this form, and its result is returned as
// it is.
bool TFormOptions::ShowBveFolderDialog() { return TFormSetBveFolder::Execute(this, IniFile.get()); }

void TFormOptions::ShowBveFolder(const std::string& folder) { BVE_Folder_Set->setText(NativeToQ(folder)); }

std::string TFormOptions::GetObjectFolder() const { return QToAnsi(edObjFolder->text()); }

// Only shows started by the program refill the boxes. A show by the window system, such as a
// restore, keeps what the user has changed.
void TFormOptions::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Puts the session values back into the four boxes, dropping changes left over from an earlier
// Cancel.
void TFormOptions::FormShow()
{
    StructureViewer_Check->setChecked(UseStructureViewer);
    AutoUpdate_Check->setChecked(UseAutoUpdate);
    // Last is set before Clip. When CopyPropClip is true, checking Clip clears Last through its
    // handler, so at most one box stays checked.
    CheckBoxCopyTrackPropLast->setChecked(CopyPropLast);
    CheckBoxCopyTrackPropClip->setChecked(CopyPropClip);
}

// Acts only when the box becomes checked, and the viewer is used only if strview.exe lies in the
// BVE folder. Otherwise the user is told, and the box is cleared, after which its handler returns
// at once. False is then written to set.ini straight away, not at OK.
void TFormOptions::StructureViewer_CheckClick()
{
    if (!StructureViewer_Check->isChecked())
        return;
    if (!BveFolder.empty() && FileExists(IncludeTrailingPathDelimiter(BveFolder) + "strview.exe")) {
        UseStructureViewer = true;
        return;
    }
    MessageDlg(GetMessageText("toptions_no_sv"), mtInformation, mbOK);
    StructureViewer_Check->setChecked(false);
    UseStructureViewer = false;
    IniFile->WriteBool("Settings", "UseStructureViewer", false);
}

// Checking sets only the field, which is written at OK. Clearing also writes false to set.ini at
// once.
void TFormOptions::AutoUpdate_CheckClick()
{
    if (AutoUpdate_Check->isChecked()) {
        UseAutoUpdate = true;
    } else {
        UseAutoUpdate = false;
        IniFile->WriteBool("Settings", "UseAutoUpdateEvery", false);
    }
}

// The two copy sources exclude each other: checking one clears the other.
void TFormOptions::CheckBoxCopyTrackPropLastClick()
{
    if (CheckBoxCopyTrackPropLast->isChecked())
        CheckBoxCopyTrackPropClip->setChecked(false);
}

void TFormOptions::CheckBoxCopyTrackPropClipClick()
{
    if (CheckBoxCopyTrackPropClip->isChecked())
        CheckBoxCopyTrackPropLast->setChecked(false);
}

void TFormOptions::edArrowStepSizeChange()
{
    // Only a step the arrows can use counts; OK refuses anything else.
    long long centimetres = 0;
    // Text that is not a whole number is rejected. 250 becomes 2.5 m, while 0 or 10001 leave the
    // step unchanged.
    if (ParseWholeNumber(QToAnsi(edArrowStepSize->text()), centimetres) && centimetres >= MinArrowStep &&
        centimetres <= MaxArrowStep)
        ArrowStepSize = static_cast<double>(centimetres) / 100.0;
}

// The language file is looked for in the program folder. Only its file name is kept, and that is
// what set.ini stores.
void TFormOptions::bBrowseLanguageFileClick()
{
    TFileDialogParams p;
    p.Title = "select language file";
    p.Filter = "Language File|*.lng";
    p.InitialDir = ExePath;
    p.FileName = ExePath + QToNative(edDefLanguage->text());
    if (PromptForOpenFile(p))
        edDefLanguage->setText(NativeToQ(ExtractFileName(p.FileName)));
}

void TFormOptions::BveFolderSearchButtonClick() { ShowBveFolderDialog(); }

// Nothing happens until all four numbers lie in their ranges. ReadWholeEdit gets the label's name
// and the bounds, and a failed check leaves the dialog open.
void TFormOptions::Btn_OKClick()
{
    // Every number is checked before anything is written.
    int step = 0, distance = 0, maxCurve = 0, minCurve = 0;
    if (!ReadWholeEdit(edArrowStepSize, "lArrowStepSize", MinArrowStep, MaxArrowStep, step) ||
        !ReadWholeEdit(edDistanceBeyondLast, "lDistanceBeyondLast", 0, 100000, distance) ||
        !ReadWholeEdit(edMaxCurveSmooth, "lMaxCurveSmooth", 1, 1000000, maxCurve) ||
        !ReadWholeEdit(edShortestCurve, "lShortestCurve", 1, 1000000, minCurve))
        return;
    // The step is stored in metres: 15 cm gives 0.15.
    ArrowStepSize = step / 100.0;

    // The copy-property boxes take effect like every other box of the dialog.
    CopyPropLast = CheckBoxCopyTrackPropLast->isChecked();
    CopyPropClip = CheckBoxCopyTrackPropClip->isChecked();

    // The settings take effect for this session even when the file keeps
    // its old ones (write-protected, disk full); the user is told so.
    const bool saved = IniFile->WriteString("Settings", "DefaultLanguage", QToAnsi(edDefLanguage->text())) &&
                       IniFile->WriteString("Settings", "ObjectFolder", QToAnsi(edObjFolder->text())) &&
                       IniFile->WriteBool("Settings", "UseStructureViewer", UseStructureViewer) &&
                       IniFile->WriteBool("Settings", "UseDevelopermod", UseDeveloperMod) &&
                       IniFile->WriteBool("Settings", "UseAutoUpdateEvery", UseAutoUpdate) &&
                       IniFile->WriteBool("TrackAdding", "CopyPropLast", CopyPropLast) &&
                       IniFile->WriteBool("TrackAdding", "CopyPropClip", CopyPropClip) &&
                       IniFile->WriteBool("editor", "fit4m", cbFit4m->isChecked()) &&
                       IniFile->WriteBool("editor", "minlength", cbMinimumlength->isChecked()) &&
                       IniFile->WriteFloat("editor", "ArrowStepSize", ArrowStepSize) &&
                       IniFile->WriteBool("editor", "newconnfixed", cbNewConnFixed->isChecked()) &&
                       IniFile->WriteInteger("export", "distancebeyondlast", distance) &&
                       IniFile->WriteInteger("export", "maxcurvesmooth", maxCurve) &&
                       IniFile->WriteInteger("export", "mincurvesmooth", minCurve) &&
                       IniFile->WriteBool("export", "CurvedSecondary", cbCurvedSecondary->isChecked());
    // The && chain stops at the first failed write, so the later keys keep their old values in the
    // file. errno supplies the reason shown in the message.
    if (!saved)
        MessageDlg(WriteFailedMessage("toptions_save_failed", IniFile->FileName(), errno), mtError, mbOK);

    // The fields take the new values whether or not the file was written, and accept then closes
    // the dialog.
    DistanceBeyondLast = distance;
    MaxCurveSmooth = maxCurve;
    MinCurveSmooth = minCurve;
    CurvedSecondary = cbCurvedSecondary->isChecked();
    NewConnFixed = cbNewConnFixed->isChecked();
    Fit4m = cbFit4m->isChecked();
    MinLength = cbMinimumlength->isChecked();
    accept();
}

// Closes without writing. Values already applied by the box handlers and the arrow step edit
// remain in effect.
void TFormOptions::Btn_CancelClick() { reject(); }
