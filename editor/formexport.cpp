/*
 * Builds the export dialog's three pages (settings, exporting, completed), checks the user's
 * choices and runs the route writer with small adapters that feed it options, track types, message
 * texts and progress. On Finish it writes the route and credits files into the BVE folder, copies
 * each listed library file, and as chosen starts the simulator and hands the files to the package
 * handler. ExportBtnClick fills RouteFileLines, CreditsLines, FileListLines and StatusLines
 * through the writer, and CopyToBveFolder and bCloseClick read them later, so Finish depends on
 * ExportDone. FExporting blocks re-entry while the writer pumps events. FWrittenRoutes and
 * FWrittenFor remember which route files this window wrote for which project, and the
 * ProjectClosing connection resets them.
 */
#include "editor/formexport.h"

#include "editor/appforms.h"
#include "editor/formmain.h"
#include "editor/formoptions.h"
#include "editor/formtracktypes.h"
#include "editor/formtrain.h"
#include "editor/frmeditor.h"
#include "editor/minimapcanvas.h"
#include "editor/msginisupp.h"
#include "editor/numberfields.h"
#include "editor/vclwidgets.h"
#include "export/vlexport.h"
#include "model/vlhelpers.h"
#include "model/vlminimap.h"
#include "model/vlobject.h"
#include "model/vlproject.h"
#include "platform/codepage.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>

// Global pointer to the dialog; this file only defines it and never reads it.
TFormExport* FormExport = nullptr;

namespace {

// The fixed first lines of every credits file; ExportBtnClick restarts CreditsLines from them
// before appending the writer's own credits.
const char* const CreditsHeader[] = {
    "credits -- freeobject artists",
    "used with kind permission/free-to-use-donations/",
    "by velkast object base library agreement",
    "-------------------------------------------------------------",
};

// A message of the language file with a detail line (a path, a file list)
// after it.
std::string MessageWith(const std::string& key, const std::string& detail)
{
    // Plain concatenation with no separator, so any line break or space before the detail must be
    // part of the message text itself.
    return GetMessageText(key) + detail;
}

// Native (UTF-8) names shown in ANSI message boxes.
std::string ShownPath(const std::string& path) { return Utf8ToAnsi(path); }

// An entry of the writer's file list ("folder\file") that names a file below
// the object library, not above or beside it.
bool IsRelativeEntry(const std::string& entry)
{
    // The split below is on '/' only, so the entry is taken in native form first; empty entries,
    // absolute ones and any with a colon (a drive or stream) are refused outright.
    const std::string native = ToNativePath(entry);
    if (native.empty() || native[0] == '/' || native.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Visits every '/'-separated part, including the last; `<=` lets a trailing '/' yield one
    // empty final part. Example: "a/../b" gives "a", then "..", so false; "trees/oak.x" gives
    // "trees", "oak.x", so true. Empty parts as in "a//b" are accepted.
    while (start <= native.size()) {
        std::size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        const std::string part = native.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The warning after an export that left objects out: how many, and each
// name once with the number of its objects.
std::string LeftOutMessage(const TStrings& leftOut)
{
    std::string text = GetMessageText("texport_left_out");
    // Only the first "%d" is replaced, by the total count including repeats: {"tree", "Tree",
    // "rock"} gives 3.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(leftOut.size()));
    // A vector rather than a map keeps names in first-seen order; matching is case-insensitive and
    // keeps the first spelling, so the example above lists "tree (2)" and "rock".
    std::vector<std::pair<std::string, int>> names;
    for (const std::string& name : leftOut) {
        auto same = [&](const auto& n) { return SameText(n.first, name); };
        if (auto it = std::find_if(names.begin(), names.end(), same); it != names.end())
            ++it->second;
        else
            names.emplace_back(name, 1);
    }
    TStrings lines;
    for (const auto& [name, count] : names)
        lines.push_back(count > 1 ? name + " (" + std::to_string(count) + ")" : name);
    return text + JoinLines(lines);
}

// Each value is read from the options window while it exists and from the built-in defaults
// otherwise; the check is made on every call, not once at construction.
class TOptionsExportSettings : public IExportSettings {
public:
    int DistanceBeyondLast() const override
    {
        return FormOptions ? FormOptions->DistanceBeyondLast : FDefaults.DistanceBeyondLast();
    }
    int MaxCurveSmooth() const override
    {
        return FormOptions ? FormOptions->MaxCurveSmooth : FDefaults.MaxCurveSmooth();
    }
    int MinCurveSmooth() const override
    {
        return FormOptions ? FormOptions->MinCurveSmooth : FDefaults.MinCurveSmooth();
    }
    bool CurvedSecondary() const override
    {
        return FormOptions ? FormOptions->CurvedSecondary : FDefaults.CurvedSecondary();
    }
    std::string GetObjectFolder() const override
    {
        return FormOptions ? FormOptions->GetObjectFolder() : FDefaults.GetObjectFolder();
    }

private:
    TDefaultExportSettings FDefaults;
};

// Calls FormTrackTypes directly, so it must exist; ExportBtnClick hands this adapter to the writer
// only when FormTrackTypes is non-null and passes null otherwise.
class TTrackTypesLink : public ITrackTypes {
public:
    std::string GetTrackObject(int typeIndex, int radius) const override
    {
        std::string file;
        FormTrackTypes->GetTrackObject(typeIndex, radius, file);
        return file;
    }
    int GetRunSound(const std::string& objectFile) const override { return FormTrackTypes->GetRunSound(objectFile); }
};

class TMessageLink : public IMessageLookup {
public:
    std::string GetMessage(const std::string& key) const override { return GetMessageText(key); }
};

// The base folder for the object library and for the package request's root.
std::string ProgramRoot()
{
    return FormOptions ? FormOptions->ExePath : ProgramFolder();
}

std::string LibraryFolder()
{
    TOptionsExportSettings settings;
    // The object folder setting is resolved against the program root, always with a trailing '/',
    // so that file-list entries can be joined onto it.
    return DiskPath(ProgramRoot(), settings.GetObjectFolder()) + "/";
}

// Restores the cursor in its destructor, so the cursor comes back even when Export throws and the
// stack unwinds.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLabel* NamedLabel(const char* text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    return label;
}

QComboBox* DropDownList(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(false);
    return combo;
}

} // namespace

// ---------------------------------------------------------------------------

// The writer's view of the dialog's progress page.
class TFormExport::TProgressLink : public IExportProgress {
public:
    // Holds the dialog without owning it; it lives only on the stack of one ExportBtnClick call.
    explicit TProgressLink(TFormExport* form) : FForm(form) {}
    void SetStatusText(const std::string& text) override { FForm->ExportStatusText->setText(AnsiToQ(text)); }
    void SetStatusProgress(int percent) override { FForm->ExportStatusProgress->setValue(percent); }
    void SetProgress2(int percent) override { FForm->ProgressBar2->setValue(percent); }
    void ProcessMessages() override
    {
        // Lines the writer has added to StatusLines are moved into the memo before the event loop
        // repaints, so the log keeps pace with the progress bars.
        FForm->FlushStatus();
        QCoreApplication::processEvents();
    }
    void ShowError(const std::string& text) override { MessageDlg(text, mtError, mbCancel); }

private:
    TFormExport* FForm;
};

// ---------------------------------------------------------------------------

TExportPaintBox::TExportPaintBox(QWidget* parent) : QWidget(parent)
{
    // The surface starts at the widget's size at construction; resizeEvent keeps it matching
    // afterwards.
    setMinimumSize(160, 120);
    FSurface = QImage(size(), QImage::Format_RGB32);
    FSurface.fill(Qt::white);
}

QImage& TExportPaintBox::Surface() { return FSurface; }

void TExportPaintBox::Clear()
{
    FSurface.fill(Qt::white);
    update();
}

void TExportPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FSurface);
}

void TExportPaintBox::resizeEvent(QResizeEvent* event)
{
    // A new white surface of the new size gets the old drawing at its top-left corner: growing
    // keeps everything, shrinking crops the right and bottom edges. The temporary painter ends at
    // the end of its statement, before the assignment.
    QImage surface(size(), QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter(&surface).drawImage(0, 0, FSurface);
    FSurface = surface;
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------

TFormExport::TFormExport(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormExport");
    setWindowTitle("Export project...");

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // The pages are switched by the export itself, never by the user.
    PageControl1->tabBar()->hide();
    // Its scroll buttons are Qt's own, not texts of this window.
    SetTranslatable(PageControl1->tabBar(), false);

    // Page 0: the choices.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, "Settings");
    lRoutes = NamedLabel("Route Definition to export", TabSheet1, "lRoutes");
    export_set_Routes = DropDownList(TabSheet1, "export_set_Routes");
    lTrains = NamedLabel("Train", TabSheet1, "lTrains");
    export_set_Trains = DropDownList(TabSheet1, "export_set_Trains");
    lStartStation = NamedLabel("Start station", TabSheet1, "lStartStation");
    cbStartStation = DropDownList(TabSheet1, "cbStartStation");
    lNextStation = NamedLabel("Destination (in RouteDef)", TabSheet1, "lNextStation");
    cbNextStation = DropDownList(TabSheet1, "cbNextStation");
    cbSmoothing = new QCheckBox("Track Layout smoothing", TabSheet1);
    cbSmoothing->setObjectName("cbSmoothing");
    // Passed to the writer's constructor as the smoothing choice.
    cbSmoothing->setChecked(true);
    leSubdir = new TLabeledEdit(TabSheet1, "leSubdir");
    leSubdir->EditLabel()->setText("Subdirectory");
    leSubdir->setToolTip("for railway/route/... and railway/object/...");
    leRoutefilename = new TLabeledEdit(TabSheet1, "leRoutefilename");
    leRoutefilename->EditLabel()->setText("Route filename (I add .csv)");
    leDepartureTime = new TLabeledEdit(TabSheet1, "leDepartureTime");
    leDepartureTime->EditLabel()->setText("Departure Time");
    // The same default that ProjectClosing restores and that ParseDepartureTime falls back to.
    leDepartureTime->SetText("09:00");
    bTimetable = new QPushButton("&timetable...", TabSheet1);
    bTimetable->setObjectName("bTimetable");
    bTimetable->setEnabled(false);
    bTimetable->setAutoDefault(false);
    ExportBtn = new QPushButton("Export", TabSheet1);
    ExportBtn->setObjectName("ExportBtn");
    // Enter triggers Export on page 0; ShowPage moves the default between ExportBtn and bClose.
    ExportBtn->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lRoutes, 0, 0);
    grid->addWidget(export_set_Routes, 0, 1);
    grid->addWidget(lTrains, 1, 0);
    grid->addWidget(export_set_Trains, 1, 1);
    grid->addWidget(lStartStation, 2, 0);
    grid->addWidget(cbStartStation, 2, 1);
    grid->addWidget(lNextStation, 3, 0);
    grid->addWidget(cbNextStation, 3, 1);
    grid->addWidget(cbSmoothing, 4, 0, 1, 2);
    auto* edits = new QHBoxLayout;
    edits->addWidget(leSubdir);
    edits->addWidget(leRoutefilename);
    edits->addWidget(leDepartureTime);
    auto* page0Buttons = new QHBoxLayout;
    page0Buttons->addWidget(bTimetable);
    page0Buttons->addStretch();
    page0Buttons->addWidget(ExportBtn);
    auto* page0 = new QVBoxLayout(TabSheet1);
    page0->addLayout(grid);
    page0->addLayout(edits);
    page0->addStretch();
    page0->addLayout(page0Buttons);

    // Page 1: the export under way.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, "Exporting");
    lNowExporting = NamedLabel("Now exporting for BVE...", TabSheet2, "lNowExporting");
    ExportStatusText = NamedLabel("...", TabSheet2, "ExportStatusText");
    ExportStatusProgress = new QProgressBar(TabSheet2);
    ExportStatusProgress->setObjectName("ExportStatusProgress");
    ExportStatusProgress->setRange(0, 100);
    ExportStatusProgress->setValue(0);
    ProgressBar2 = new QProgressBar(TabSheet2);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    MemoStatus = new QPlainTextEdit(TabSheet2);
    MemoStatus->setObjectName("MemoStatus");
    MemoStatus->setReadOnly(true);
    PaintBox1 = new TExportPaintBox(TabSheet2);
    PaintBox1->setObjectName("PaintBox1");
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(MemoStatus, 1);
    progressRow->addWidget(PaintBox1, 1);
    auto* page1 = new QVBoxLayout(TabSheet2);
    page1->addWidget(lNowExporting);
    page1->addWidget(ExportStatusText);
    page1->addWidget(ExportStatusProgress);
    page1->addWidget(ProgressBar2);
    page1->addLayout(progressRow, 1);

    // Page 2: the result and what to do with it.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    PageControl1->addTab(TabSheet3, "Completed");
    lExportCompleted = NamedLabel("Export completed.", TabSheet3, "lExportCompleted");
    lExportCompleted->setWordWrap(true);
    lFilelist = NamedLabel("File list", TabSheet3, "lFilelist");
    lbFilelist = new QListWidget(TabSheet3);
    lbFilelist->setObjectName("lbFilelist");
    MemoStatus1 = new QPlainTextEdit(TabSheet3);
    MemoStatus1->setObjectName("MemoStatus1");
    MemoStatus1->setReadOnly(true);
    lCopy = NamedLabel("Filecopy in progress...", TabSheet3, "lCopy");
    // Hidden until CopyToBveFolder starts writing, and hidden again on each failure or on a new
    // export.
    lCopy->hide();
    ProgressBarCopy = new QProgressBar(TabSheet3);
    ProgressBarCopy->setObjectName("ProgressBarCopy");
    ProgressBarCopy->setRange(0, 100);
    ProgressBarCopy->hide();
    cbCopyfiles = new QCheckBox("&copy files to my BVE folder", TabSheet3);
    cbCopyfiles->setObjectName("cbCopyfiles");
    // Checked by default; while checked, reject asks before closing over an export whose route is
    // not yet written.
    cbCopyfiles->setChecked(true);
    cbRunBVE = new QCheckBox("&run BVE in developer mode when finished", TabSheet3);
    cbRunBVE->setObjectName("cbRunBVE");
    cbRunPackageWizard = new QCheckBox("run &package wizard", TabSheet3);
    cbRunPackageWizard->setObjectName("cbRunPackageWizard");
    // Enabled only when a package handler exists; bCloseClick checks both again before running it.
    cbRunPackageWizard->setEnabled(HasPackageHandler());
    bClose = new QPushButton("&Finish", TabSheet3);
    bClose->setObjectName("bClose");
    bClose->setAutoDefault(false);

    auto* lists = new QHBoxLayout;
    auto* fileColumn = new QVBoxLayout;
    fileColumn->addWidget(lFilelist);
    fileColumn->addWidget(lbFilelist, 1);
    lists->addLayout(fileColumn, 1);
    lists->addWidget(MemoStatus1, 1);
    auto* page2Buttons = new QHBoxLayout;
    page2Buttons->addStretch();
    page2Buttons->addWidget(bClose);
    auto* page2 = new QVBoxLayout(TabSheet3);
    page2->addWidget(lExportCompleted);
    page2->addLayout(lists, 1);
    page2->addWidget(lCopy);
    page2->addWidget(ProgressBarCopy);
    page2->addWidget(cbCopyfiles);
    page2->addWidget(cbRunBVE);
    page2->addWidget(cbRunPackageWizard);
    page2->addLayout(page2Buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    resize(600, 440);

    // activated fires only on the user's choice, not on setCurrentIndex, so FormShow calls these
    // handlers itself after filling the lists.
    connect(export_set_Routes, &QComboBox::activated, this, [this] { export_set_RoutesChange(); });
    connect(cbStartStation, &QComboBox::activated, this, [this] { cbStartStationChange(); });
    connect(cbNextStation, &QComboBox::activated, this, [this] { cbNextStationChange(); });
    connect(ExportBtn, &QPushButton::clicked, this, &TFormExport::ExportBtnClick);
    connect(bClose, &QPushButton::clicked, this, &TFormExport::bCloseClick);
    connect(cbRunPackageWizard, &QCheckBox::clicked, this, &TFormExport::cbRunPackageWizardClick);

    // The project goes away with the editor frame's; forget it then.
    if (FormMain && FormMain->FrmEditor)
        connect(FormMain->FrmEditor, &TFrmEditor::ProjectClosing, this, [this](TVLProject* project) {
            // Project is cleared only when it is the one closing; the export memory and fields
            // below are reset for any closing project.
            if (Project == project)
                Project = nullptr;
            // Another project's export asks before it replaces this one's route.
            FWrittenRoutes.clear();
            FWrittenFor = nullptr;
            // The next project starts from the window's own defaults.
            leRoutefilename->SetText(std::string());
            leDepartureTime->SetText("09:00");
        });
}

TFormExport::~TFormExport() = default;

void TFormExport::showEvent(QShowEvent* event)
{
    // Only show events from show() or exec() refill the lists; window-system ones such as
    // restoring from minimized keep the user's choices.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

int TFormExport::ActivePage() const { return PageControl1->currentIndex(); }

void TFormExport::ShowPage(int page)
{
    PageControl1->setCurrentIndex(page);
    // Page 1 has no default button, so Enter does nothing while the writer runs.
    ExportBtn->setDefault(page == 0);
    bClose->setDefault(page == 2);
}

void TFormExport::FormShow()
{
    // The lists are emptied first; without a project they stay empty and every index below becomes
    // -1.
    export_set_Routes->clear();
    cbStartStation->clear();
    cbNextStation->clear();
    if (Project) {
        TStrings captions;
        Project->GetRouteDefinitionList(&captions);
        for (const std::string& caption : captions)
            export_set_Routes->addItem(AnsiToQ(caption));
        // Route 0 is chosen when there is one, and export_set_RoutesChange then fills both station
        // lists from it.
        export_set_Routes->setCurrentIndex(export_set_Routes->count() > 0 ? 0 : -1);
        export_set_RoutesChange();
    }
    // Both stations start on the first entry, then cbStartStationChange moves the destination off
    // it: stations A, B, C give start A, destination B.
    cbStartStation->setCurrentIndex(cbStartStation->count() > 0 ? 0 : -1);
    cbNextStation->setCurrentIndex(cbNextStation->count() > 0 ? 0 : -1);
    cbStartStationChange();

    ShowPage(0);
    export_set_Trains->clear();
    if (FormTrain) {
        // The trains may have changed, or the BVE folder been chosen, since
        // the train browser last looked.
        FormTrain->FillTrainList();
        for (const std::string& train : FormTrain->TrainNames())
            export_set_Trains->addItem(AnsiToQ(train), QByteArray::fromStdString(train));
    }
    // A single train is the only choice there is.
    export_set_Trains->setCurrentIndex(export_set_Trains->count() == 1 ? 0 : -1);

    // The sub-folder comes from the project on each showing; the route file name is left alone, so
    // it carries over between showings until the project closes.
    leSubdir->SetText(Project ? Project->RouteFilesSubDir : std::string());
    ExportStatusText->setText(QString());
    ExportStatusProgress->setValue(0);
}

void TFormExport::export_set_RoutesChange()
{
    if (!Project)
        return;
    // The null check covers an index with no route definition, such as -1 for an empty list; the
    // station lists then stay as they were.
    TVLRouteDefinition* routeDefinition = Project->RouteDefinitions.Items(export_set_Routes->currentIndex());
    if (!routeDefinition)
        return;
    cbStartStation->clear();
    cbNextStation->clear();
    TStrings names;
    Project->GetStationsOfRoute(routeDefinition, names);
    for (const std::string& name : names) {
        // The exact bytes of the name go along: the writer's station is found by them.
        cbStartStation->addItem(AnsiToQ(name), QByteArray::fromStdString(name));
        cbNextStation->addItem(AnsiToQ(name), QByteArray::fromStdString(name));
    }
    // Both are left unselected; FormShow picks them afterwards, while a route the user chooses
    // directly needs both stations chosen, or ExportBtnClick refuses.
    cbStartStation->setCurrentIndex(-1);
    cbNextStation->setCurrentIndex(-1);
}

void TFormExport::MoveSelectionAway(QComboBox* mover, const QComboBox* other)
{
    // Steps the mover forward with wrap-around until it is valid and differs from the other. With
    // at least two entries some index differs, so the loop ends within count steps: count 3, other
    // 2, mover 2 gives 0; mover -1 gives 0. With one entry nothing moves, and ExportBtnClick
    // refuses equal stations.
    const int count = mover->count();
    while ((mover->currentIndex() == other->currentIndex() || mover->currentIndex() < 0) && count > 1)
        mover->setCurrentIndex((mover->currentIndex() + 1) % count);
}

void TFormExport::cbStartStationChange() { MoveSelectionAway(cbNextStation, cbStartStation); }

void TFormExport::cbNextStationChange() { MoveSelectionAway(cbStartStation, cbNextStation); }

void TFormExport::cbRunPackageWizardClick()
{
    // The package wizard needs the files in the BVE folder, so checking it forces copying on and
    // locks it; unchecking only unlocks the box and leaves it checked.
    if (cbRunPackageWizard->isChecked())
        cbCopyfiles->setChecked(true);
    cbCopyfiles->setEnabled(!cbRunPackageWizard->isChecked());
}

long long TFormExport::ParseDepartureTime(const std::string& text)
{
    // Unreadable text gives 9 * 3600 = 32400 seconds, that is 09:00.
    long long seconds = 0;
    return ReadDepartureTime(text, seconds) ? seconds : 9 * 3600;
}

bool TFormExport::ReadDepartureTime(const std::string& text, long long& seconds)
{
    // Every refusal returns this value and leaves `seconds` unchanged.
    const bool fallback = false;
    const std::string t = Trim(text);
    int fields[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    // Reads up to three fields of one or two digits separated by ':'. Traces: "9:05" gives 9, 5, 0
    // and 32700; "09:00:30" gives 32430; "9" has one field and is refused; "123:00" reads "12",
    // then '3' is no colon, so refused; "9:" has an empty second field, so refused.
    while (count < 3) {
        std::size_t start = i;
        int value = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 2)
            value = value * 10 + (t[i++] - '0');
        if (i == start)
            return fallback;
        fields[count++] = value;
        if (i == t.size())
            break;
        if (t[i] != ':')
            return fallback;
        ++i;
    }
    // Text left over, as in "1:2:3:4", or a lone hour is refused.
    if (i != t.size() || count < 2)
        return fallback;
    // The hour must be 0 to 23 and minutes and seconds 0 to 59; seconds stay 0 when only two
    // fields were given.
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return fallback;
    seconds = fields[0] * 3600LL + fields[1] * 60LL + fields[2];
    return true;
}

bool TFormExport::IsPlainName(const std::string& name)
{
    if (name.empty())
        return false;
    // Control bytes below 0x20 and the characters Windows forbids in names are refused; bytes of
    // 0x80 and above, as in ANSI accented letters, pass.
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return false;
    // The header's rule against "." and ".." rests on this last check.
    return !IsDotsAndBlanks(name);
}

std::string TFormExport::Sub() const { return leSubdir->Text(); }

std::string TFormExport::Name() const
{
    // The window adds ".csv"; a name typed with it gets it once.
    std::string name = leRoutefilename->Text();
    // The comparison ignores case, so "Line1.CSV" becomes "Line1"; a name of exactly ".csv" is
    // kept as it is, since more than four characters are required.
    if (name.size() > 4 && SameText(std::string_view(name).substr(name.size() - 4), ".csv"))
        name.resize(name.size() - 4);
    return name;
}

std::string TFormExport::BveFolder() const { return FormOptions ? FormOptions->BveFolder : std::string(); }

std::string TFormExport::RouteFolder() const
{
    // Sub is joined with backslashes and turned into a native path below the BVE folder;
    // CheckNames keeps Sub a single plain name, so the result stays under railway\route.
    return DiskPath(BveFolder(), "railway\\route\\" + Sub()) + "/";
}

std::string TFormExport::ObjectFolder() const
{
    return DiskPath(BveFolder(), "railway\\object\\" + Sub()) + "/";
}

bool TFormExport::CheckBveFolder()
{
    // A folder already set needs no prompt. The options window's own check may let the user choose
    // one, and success also needs the folder to be non-empty afterwards; without the options
    // window there is only the warning.
    if (!BveFolder().empty())
        return true;
    if (FormOptions)
        return FormOptions->CheckBveFolder() && !BveFolder().empty();
    MessageDlg(GetMessageText("texport_no_bvefolder"), mtWarning, mbOK);
    return false;
}

bool TFormExport::CheckNames()
{
    // Both the sub-folder and the file name become parts of disk paths, so both must pass.
    if (IsPlainName(Sub()) && IsPlainName(Name()))
        return true;
    MessageDlg(GetMessageText("texport_bad_name"), mtWarning, mbOK);
    return false;
}

void TFormExport::FlushStatus()
{
    // FShownStatus counts the lines already in the memo, so each call appends only newer lines; it
    // is reset with the memo at the start of each export.
    for (; FShownStatus < static_cast<int>(StatusLines.size()); ++FShownStatus)
        MemoStatus->appendPlainText(AnsiToQ(StatusLines[static_cast<std::size_t>(FShownStatus)]));
}

void TFormExport::reject()
{
    // The writer's ProcessMessages lets Escape and the close box through mid-export; ignoring them
    // keeps the dialog, and the widgets the writer updates, alive.
    if (FExporting)
        return;
    // The question comes only on the result page, after a finished export whose route is unwritten
    // and with copying chosen; any answer but Yes keeps the dialog open.
    if (ActivePage() == 2 && ExportDone && !RouteWritten && cbCopyfiles->isChecked() &&
        MessageDlg(GetMessageText("texport_close_unwritten"), mtConfirmation, mbYesNo) != mrYes)
        return;
    QDialog::reject();
}

void TFormExport::ShowOutcome(const std::string& key, const std::string& detail)
{
    // The trimmed message becomes the page heading and is also appended to the log, followed by
    // the detail lines; '\r' is removed because details join lines with "\r\n".
    const QString text = AnsiToQ(Trim(GetMessageText(key)));
    lExportCompleted->setText(text);
    QString more = AnsiToQ(detail);
    more.remove('\r');
    MemoStatus1->appendPlainText(more.isEmpty() ? text : text + "\n" + more);
}

void TFormExport::ExportBtnClick()
{
    // A click that arrives through the writer's event pumping would otherwise start a second
    // export inside the first.
    if (FExporting)
        return;
    // Checks run in this order and stop at the first failure with its own message; the names come
    // first because they need no project.
    if (Name().empty()) {
        MessageDlg(GetMessageText("texport_no_filename"), mtWarning, mbOK);
        return;
    }
    if (Sub().empty()) {
        MessageDlg(GetMessageText("texport_no_dir"), mtWarning, mbOK);
        return;
    }
    if (!CheckNames())
        return;
    if (!Project) {
        MessageDlg(GetMessageText("tmain_no_pr"), mtWarning, mbOK);
        return;
    }
    const int routeIndex = export_set_Routes->currentIndex();
    if (!Project->RouteDefinitions.Items(routeIndex)) {
        MessageDlg(GetMessageText("tmain_no_rd"), mtWarning, mbOK);
        return;
    }
    // The writer needs two different stations of the route definition.
    if (cbStartStation->currentIndex() < 0 || cbNextStation->currentIndex() < 0) {
        MessageDlg(GetMessageText("texport_no_stations"), mtWarning, mbOK);
        return;
    }
    // The exact stored bytes are compared, not the displayed text, so two stations whose names
    // look the same after conversion still count as different.
    const std::string startName = cbStartStation->currentData().toByteArray().toStdString();
    const std::string destName = cbNextStation->currentData().toByteArray().toStdString();
    if (startName == destName) {
        MessageDlg(GetMessageText("texport_same_station"), mtWarning, mbOK);
        return;
    }
    // The route file names the train's folder; without one the simulator
    // has no train to run.
    if (export_set_Trains->currentIndex() < 0 || export_set_Trains->currentText().trimmed().isEmpty()) {
        MessageDlg(GetMessageText("texport_no_train"), mtWarning, mbOK);
        return;
    }
    long long departure = 0;
    // A refused time leaves page 0 up with the field refused and the allowed range from 0:00 to
    // 23:59:59 shown.
    if (!ReadDepartureTime(leDepartureTime->Text(), departure)) {
        const TNumberFieldTexts texts = NumberFieldTexts();
        RefuseField(leDepartureTime->Edit(), leDepartureTime->EditLabel()->text(),
                    AllowedRange(texts, "0:00", "23:59:59"), texts);
        return;
    }

    // The page switches before any work so progress is visible; both flags are reset so that
    // reject and Finish never act on a previous export.
    ShowPage(1);
    ExportStatusText->setText("Initializing...");
    PaintBox1->Clear();
    ExportDone = false;
    RouteWritten = false;

    // The adapters live in this frame; the writer, declared after them, is destroyed first, so the
    // pointers in `services` never outlive what they point to.
    TProgressLink progress(this);
    TOptionsExportSettings settings;
    TTrackTypesLink trackTypes;
    TMessageLink messages;
    TExportServices services;
    services.Progress = &progress;
    services.Settings = &settings;
    services.TrackTypes = FormTrackTypes ? &trackTypes : nullptr;
    services.Messages = &messages;
    services.ProgramFolder = ProgramRoot();
    // Object sizes are read from the library the options name now.
    ObjectsRoot = LibraryFolder();

    auto writer = std::make_unique<TVLExport_Mod>(cbSmoothing->isChecked(), services);
    writer->OnRouteProgress = [this](const std::vector<TVLConnection*>& list) { DrawProgressMap(list); };
    writer->FileList = &FileListLines;
    writer->Output = &RouteFileLines;
    writer->Project = Project;
    writer->Status = &StatusLines;
    // Stations are matched by exact name bytes; if several share a name, the last one in the
    // project wins.
    for (TVLStation* station : Project->Stations) {
        if (station->Name == startName)
            writer->StartStation = station;
        if (station->Name == destName)
            writer->DestStation = station;
    }
    writer->DepartureTime = departure;

    // The status log and the memo are reset together, so FlushStatus counts from zero again.
    StatusLines.clear();
    FShownStatus = 0;
    MemoStatus->clear();
    CreditsLines.assign(std::begin(CreditsHeader), std::end(CreditsHeader));
    lbFilelist->clear();

    bool done = false;
    FExporting = true;
    // A thrown exception shows the log so far and the error, then returns to page 0; FExporting is
    // cleared first so the dialog can close again.
    try {
        TWaitCursor wait;
        done = writer->Export(QToAnsi(export_set_Trains->currentText()), Sub(), routeIndex);
    } catch (const std::exception& e) {
        FExporting = false;
        FlushStatus();
        MessageDlg(e.what(), mtError, mbOK);
        ShowPage(0);
        return;
    }
    FExporting = false;
    FlushStatus();
    if (!done) {
        // The writer said why; there is no route file to copy.
        ShowPage(0);
        return;
    }
    // From here Finish can write this export; the credits are the fixed header plus the writer's
    // own credits.
    ExportDone = true;
    CreditsLines.insert(CreditsLines.end(), writer->Credits.begin(), writer->Credits.end());
    // Copied before the writer is destroyed, since LeftOut belongs to it.
    const TStrings leftOut = writer->LeftOut;
    writer.reset();

    for (const std::string& entry : FileListLines)
        lbFilelist->addItem(AnsiToQ(entry));
    lCopy->hide();
    ProgressBarCopy->hide();
    // The writer ends its log with "Completed.", but nothing is in the BVE
    // folder before Finish: the page says so until then.
    TStrings log = StatusLines;
    if (!log.empty() && log.back() == "Completed.")
        log.pop_back();
    MemoStatus1->clear();
    for (const std::string& line : log)
        MemoStatus1->appendPlainText(AnsiToQ(line));
    // Until Finish has written the files, the heading says the export is ready, not completed.
    lExportCompleted->setText(AnsiToQ(Trim(GetMessageText("texport_ready"))));
    ShowPage(2);
    // The warning comes after page 2 is up, so it sits over the result it refers to.
    if (!leftOut.empty())
        MessageDlg(LeftOutMessage(leftOut), mtWarning, mbOK);
}

bool TFormExport::CopyToBveFolder()
{
    // Finish needs a finished export, a BVE folder and valid names; each failed check has already
    // reported itself.
    if (!ExportDone || !CheckBveFolder() || !CheckNames())
        return false;
    const std::string routeDir = RouteFolder();
    const std::string objDir = ObjectFolder();
    const std::string routeFile = DiskPath(routeDir, Name() + ".csv");
    const std::string creditsFile = DiskPath(routeDir, Name() + "_credits.txt");
    // The shared failure path records the file and reason on the result page, shows an error box
    // and returns false, so bCloseClick keeps the dialog open.
    auto notWritten = [this](const std::string& file, int error) {
        ShowOutcome("texport_not_written", ShownPath(file) + "\r\n" + WriteErrorText(file, error));
        MessageDlg(WriteFailedMessage("texport_write_failed", file, error), mtError, mbOK);
        return false;
    };
    // A write-protected file is never replaced: no question about it first.
    for (const std::string& file : {routeFile, creditsFile})
        if (IsWriteProtected(file))
            return notWritten(file, EACCES);
    // A route file is replaced unasked only while it is exactly the file
    // this window wrote for this project; anything else there (another
    // project's route, the author's own edit) only when the user says so.
    if (FWrittenFor != Project)
        FWrittenRoutes.clear();
    FWrittenFor = Project;
    const auto written = FWrittenRoutes.find(routeFile);
    // The route file counts as ours only when its current stamp equals the one recorded when this
    // window wrote it. A file written and then edited by hand has a different stamp, so the user
    // is asked.
    const bool ours = written != FWrittenRoutes.end() && written->second == FileStampOf(routeFile);
    if (!ours && !ConfirmReplace(routeFile)) {
        ShowOutcome("texport_not_written", ShownPath(routeFile) + "\r\n" + Trim(GetMessageText("texport_kept")));
        return false;
    }
    lCopy->show();
    ProgressBarCopy->show();
    ProgressBarCopy->setValue(0);
    // A folder that cannot be created shows up as the save below failing.
    ForceDirectories(routeDir);
    ForceDirectories(objDir);
    // The route file is saved first, then the credits; if the credits save fails, the route file
    // is already written while RouteWritten stays false.
    for (const auto& [file, lines] : {std::pair{routeFile, &RouteFileLines}, std::pair{creditsFile, &CreditsLines}}) {
        if (!SaveLines(file, *lines)) {
            // errno is read at once, before widget calls could change it.
            const int error = errno;
            lCopy->hide();
            ProgressBarCopy->hide();
            return notWritten(file, error);
        }
    }
    RouteWritten = true;
    // Recorded only after both saves, so the next Finish on an unchanged file replaces it without
    // asking.
    FWrittenRoutes[routeFile] = FileStampOf(routeFile);
    ShowOutcome("texport_completed");

    const std::string library = LibraryFolder();
    TStrings failed;
    // The bar shows i * 100 / n before each copy, for example 0, 25, 50 and 75 with four files,
    // then 100; with no files the loop is skipped, so nothing is divided by zero.
    const int n = static_cast<int>(FileListLines.size());
    for (int i = 0; i < n; ++i) {
        ProgressBarCopy->setValue(i * 100 / n);
        QCoreApplication::processEvents();
        const std::string& entry = FileListLines[static_cast<std::size_t>(i)];
        // Entries that are absolute or climb with ".." are counted as failed and never copied, so
        // nothing is written outside the object folder.
        if (!IsRelativeEntry(entry)) {
            failed.push_back(entry);
            continue;
        }
        const std::string target = DiskPath(objDir, entry);
        ForceDirectories(ExtractFilePath(target));
        // Each copy arrives whole or not at all; the list says why not.
        if (!CopyFile(DiskPath(library, entry), target, false))
            failed.push_back(entry + ": " + WriteErrorText(target, errno));
    }
    ProgressBarCopy->setValue(100);
    if (!failed.empty()) {
        // The copying is over: the page says what became of it instead.
        lCopy->hide();
        ProgressBarCopy->hide();
        // The route is there, but not whole: the page says so, not "Completed.".
        ShowOutcome("texport_copy_failed", JoinLines(failed));
        MessageDlg(MessageWith("texport_copy_failed", JoinLines(failed)), mtWarning, mbOK);
        // The route file is already written, so RouteWritten is true and reject will not ask
        // again; the false result keeps the dialog open on the failure report.
        return false;
    }
    return true;
}

bool TFormExport::StartDevelopermode()
{
    // Developer mode switched off in the options means nothing is started, and that counts as
    // success; without the options window a start is tried.
    if (FormOptions && !FormOptions->UseDeveloperMod)
        return true;
    if (!CheckBveFolder())
        return false;
    const std::string bve = IncludeTrailingPathDelimiter(BveFolder());
    const std::string program = ResolvePathCase(bve + "Bve.exe");
    const std::string routeDir = RouteFolder();
    const std::string routeFile = DiskPath(routeDir, Name() + ".csv");
    // The quoted route file, then "/d=" with the project's DeveloperId, or 0 without a project;
    // the simulator runs with the route folder, without its trailing separator, as its working
    // folder.
    const std::string parameters =
        "\"" + routeFile + "\" /d=" + std::to_string(Project ? Project->DeveloperId : 0);
    if (!FileExists(program) || !ShellOpen(program, parameters, ExcludeTrailingPathDelimiter(routeDir))) {
        MessageDlg(MessageWith("texport_no_bve", ShownPath(program)), mtWarning, mbOK);
        return false;
    }
    return true;
}

void TFormExport::bCloseClick()
{
    // A failed copy keeps the dialog open and skips the simulator and the package; a simulator
    // that fails to start does not stop Finish.
    if (cbCopyfiles->isChecked() && !CopyToBveFolder())
        return;
    if (cbRunBVE->isChecked())
        StartDevelopermode();
    if (cbRunPackageWizard->isChecked() && cbRunPackageWizard->isEnabled() && HasPackageHandler() &&
        Project) {
        TPackageRequest request;
        request.ObjectFiles = FileListLines;
        // The route files are named relative to RouteDir, the sub-folder, as CopyToBveFolder wrote
        // them.
        request.RouteFiles = {Name() + ".csv", Name() + "_credits.txt"};
        request.RouteDir = Sub();
        request.RouteName = Project->ProjectName;
        request.PicturePath = Project->LogoPath;
        request.Author = Project->Author;
        request.Homepage = Project->HomepageUrl;
        request.Description = Project->Description;
        request.Root = IncludeTrailingPathDelimiter(ProgramRoot());
        request.Credits = Project->Credits;
        RunPackageHandler(request);
    }
    // accept bypasses reject, so Finish closes without the unwritten-route question.
    accept();
}

void TFormExport::DrawProgressMap(const std::vector<TVLConnection*>& list)
{
    if (!Project)
        return;
    // The map is rebuilt on each callback with bounds from all connections, so every part is drawn
    // at the same scale; drawing goes onto the kept surface, so earlier parts stay visible.
    TVLMiniMap map;
    map.ShowPoints = false;
    map.Project = Project;
    map.CalcBounds(Project->Connections);
    QImage& surface = PaintBox1->Surface();
    map.MapRect = {0, 0, surface.width(), surface.height()};
    // A surface of zero width is not drawn on, but a repaint is still asked for.
    if (map.MapRect.Width() > 0) {
        QPainter painter(&surface);
        TQPainterMiniMapCanvas canvas(painter);
        map.Draw(canvas, list);
    }
    PaintBox1->update();
}
