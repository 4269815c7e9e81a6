/*
 * Provides a modal dialog for editing the track-type definition lines held by TrackTypes. Each
 * line is a quoted straight object file and a run-sound index, followed by pairs of a max curve
 * value and a quoted curved object file. The constructor builds the widgets and loads the
 * definitions from the program folder, and each program-driven show refills the type list from
 * TrackDefinitions. Edits change only the list rows: column 3 of each type row holds that type's
 * working line, and selecting a row parses the line into the curve list. OK turns the rows back
 * into lines and saves them, restoring the old lines if the save fails. The remaining methods pass
 * lookups straight through to TrackTypes.
 */
#include "editor/formtracktypes.h"

#include "editor/appforms.h"
#include "editor/formselectobject.h"
#include "editor/msginisupp.h"
#include "editor/numberfields.h"
#include "editor/vclwidgets.h"
#include "model/vlhelpers.h"
#include "model/vltrackdef.h"
#include "platform/codepage.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

TFormTrackTypes* FormTrackTypes = nullptr;

namespace {

// Builds a flat list whose rows are selected whole, one at a time, and can't be edited in place;
// the last column stretches to fill the width.
QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* list = Named(new QTreeWidget(parent), name);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(true);
    // Column titles and rows are data, not texts of the window.
    SetTranslatable(list, false);
    return list;
}

// Cell text is converted to the ANSI code page so it can be compared with and joined to the
// model's std::string values.
std::string ItemText(const QTreeWidgetItem* item, int column) { return QToAnsi(item->text(column)); }

// Checks an object file name taken into a track-type line, where it stands
// between double quotes.
bool CheckObjectFile(const std::string& file, const char* missingKey)
{
    // A blank or empty name shows the warning named by missingKey.
    if (Trim(file).empty()) {
        MessageDlg(GetMessageText(missingKey), mtWarning, mbOK);
        return false;
    }
    // A double quote inside the name would end the quoted field early when the line is split
    // again, so it is refused.
    if (file.find('"') != std::string::npos) {
        MessageDlg(GetMessageText("utracktypes_quote"), mtWarning, mbOK);
        return false;
    }
    return true;
}

} // namespace

// The controls must exist before FormCreate runs; FormCreate's load result is ignored here.
TFormTrackTypes::TFormTrackTypes(QWidget* parent) : QDialog(parent), TrackDefinitions(TrackTypes.TrackDefinitions)
{
    BuildControls();
    FormCreate();
}

void TFormTrackTypes::BuildControls()
{
    setObjectName("FormTrackTypes");
    setWindowTitle("Track Types");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    SetTranslatable(PageControl1->tabBar(), false);
    layout->addWidget(PageControl1);
    TabSheet1 = Named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, "Track Types");
    auto* page = new QHBoxLayout(TabSheet1);

    // Turning off autoDefault keeps a focused add, set or delete button from taking Enter, so
    // Enter always goes to OK.
    auto button = [](const char* text, QWidget* parent, const char* name) {
        auto* b = Named(new QPushButton(text, parent), name);
        b->setAutoDefault(false);
        return b;
    };

    auto* types = new QGridLayout;
    lvTracktypes = ReportList(TabSheet1, "lvTracktypes", {"Type", "objectfile (straight)", "Run sound", "curve objects"});
    lvTracktypes->setMinimumSize(400, 220);
    lvTracktypes->setColumnWidth(0, 45);
    lvTracktypes->setColumnWidth(1, 190);
    lvTracktypes->setColumnWidth(2, 160);
    types->addWidget(lvTracktypes, 0, 0, 1, 3);
    leObjectName = new TLabeledEdit(TabSheet1, "leObjectName");
    leObjectName->EditLabel()->setText("Object filename (straight)");
    bSelectObjectfilenameStraight = button("select...", TabSheet1, "bSelectObjectfilenameStraight");
    types->addWidget(leObjectName, 1, 0, 1, 2);
    types->addWidget(bSelectObjectfilenameStraight, 1, 2, Qt::AlignBottom);
    lRunSound = Named(new QLabel("Run sound", TabSheet1), "lRunSound");
    cbRunSound = Named(new QComboBox(TabSheet1), "cbRunSound");
    cbRunSound->addItems({"Jointed rails, wooden sleepers",
                          "Jointed rails, concrete sleepers/Jointed track higher linespeed with wind noise",
                          "Continuous welded rail", "Continuous welded rail - Tunnel and under/overbridge",
                          "Jointed rails, wooden sleepers - Tunnel and under/overbridge",
                          "Passing train sound, continuous welded rail", "Continuous welded rail on steel bridge",
                          "Passing train sound, jointed rails"});
    // Starting on index 0 means a type added before any choice is made gets the first run sound.
    cbRunSound->setCurrentIndex(0);
    // The longest run sound would make the window wider than a small
    // screen; the open list shows every name whole.
    cbRunSound->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbRunSound->setMinimumContentsLength(30);
    // The popup is at least as wide as its widest entry, even though the closed box is narrower.
    cbRunSound->view()->setMinimumWidth(cbRunSound->view()->sizeHintForColumn(0));
    types->addWidget(lRunSound, 2, 0);
    types->addWidget(cbRunSound, 3, 0, 1, 3);
    bAddTrackDef = button("add", TabSheet1, "bAddTrackDef");
    bDelTrackDef = button("delete", TabSheet1, "bDelTrackDef");
    types->addWidget(bAddTrackDef, 4, 0);
    types->addWidget(bDelTrackDef, 4, 1);
    page->addLayout(types, 3);

    auto* curves = new QGridLayout;
    lvCurveTracks = ReportList(TabSheet1, "lvCurveTracks", {"max curve", "objectfile"});
    lvCurveTracks->setColumnWidth(0, 80);
    curves->addWidget(lvCurveTracks, 0, 0, 1, 3);
    leObjectfileCurved = new TLabeledEdit(TabSheet1, "leObjectfileCurved");
    leObjectfileCurved->EditLabel()->setText("Object filename (curved)");
    bSelectObjectfilenameCurved = button("select...", TabSheet1, "bSelectObjectfilenameCurved");
    curves->addWidget(leObjectfileCurved, 1, 0, 1, 2);
    curves->addWidget(bSelectObjectfilenameCurved, 1, 2, Qt::AlignBottom);
    leMaxCurveUse = new TLabeledEdit(TabSheet1, "leMaxCurveUse");
    leMaxCurveUse->EditLabel()->setText("max curve use (<0 left, >0 right)");
    lMeter = Named(new QLabel("meter", TabSheet1), "lMeter");
    curves->addWidget(leMaxCurveUse, 2, 0, 1, 2);
    curves->addWidget(lMeter, 2, 2, Qt::AlignBottom);
    bAddCurveDef = button("add", TabSheet1, "bAddCurveDef");
    bSetCurveDef = button("set", TabSheet1, "bSetCurveDef");
    bDelCurveDef = button("delete", TabSheet1, "bDelCurveDef");
    curves->addWidget(bAddCurveDef, 3, 0);
    curves->addWidget(bSetCurveDef, 3, 1);
    curves->addWidget(bDelCurveDef, 3, 2);
    page->addLayout(curves, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = Named(new QPushButton("OK", this), "Button1");
    Button1->setDefault(true);
    Button2 = button("&Cancel", this, "Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    connect(lvTracktypes, &QTreeWidget::itemSelectionChanged, this, &TFormTrackTypes::TypeSelectionChanged);
    connect(lvCurveTracks, &QTreeWidget::itemSelectionChanged, this, &TFormTrackTypes::CurveSelectionChanged);
    connect(bSelectObjectfilenameStraight, &QPushButton::clicked, this,
            &TFormTrackTypes::bSelectObjectfilenameStraightClick);
    connect(bSelectObjectfilenameCurved, &QPushButton::clicked, this,
            &TFormTrackTypes::bSelectObjectfilenameCurvedClick);
    // Selection code blocks this signal while it syncs the combo to a row, so only the user's own
    // choices reach the current row.
    connect(cbRunSound, &QComboBox::currentIndexChanged, this, &TFormTrackTypes::cbRunSoundChange);
    connect(bAddTrackDef, &QPushButton::clicked, this, &TFormTrackTypes::bAddTrackDefClick);
    connect(bDelTrackDef, &QPushButton::clicked, this, &TFormTrackTypes::bDelTrackDefClick);
    connect(bAddCurveDef, &QPushButton::clicked, this, &TFormTrackTypes::bAddCurveDefClick);
    connect(bSetCurveDef, &QPushButton::clicked, this, &TFormTrackTypes::bSetCurveDefClick);
    connect(bDelCurveDef, &QPushButton::clicked, this, &TFormTrackTypes::bDelCurveDefClick);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &TFormTrackTypes::Button2Click);
}

bool TFormTrackTypes::FormCreate()
{
    // Returns whether TrackTypes could load its definitions from the program folder.
    return TrackTypes.Load(ProgramFolder());
}

bool TFormTrackTypes::SaveTrackDefinitions() const
{
    return TrackTypes.Save(ProgramFolder());
}

void TFormTrackTypes::FillTrackNames(TStrings& strings) const
{
    TrackTypes.FillTrackNames(strings);
}

// Clears the target list, then appends the names converted from ANSI to UTF-8.
void TFormTrackTypes::FillTrackNames(QStringList& strings) const
{
    TStrings names;
    TrackTypes.FillTrackNames(names);
    strings.clear();
    for (const auto& n : names)
        strings.append(QString::fromStdString(AnsiToUtf8(n)));
}

void TFormTrackTypes::GetTrackObject(int typeIndex, std::int32_t radius, std::string& fileName) const
{
    TrackTypes.GetTrackObject(typeIndex, radius, fileName);
}

int TFormTrackTypes::IndexOfObjectFile(std::string_view name) const
{
    return TrackTypes.IndexOfObjectFile(name);
}

int TFormTrackTypes::GetRunSound(std::string_view objectFile) const
{
    return TrackTypes.GetRunSound(objectFile);
}

// ---------------------------------------------------------------------------
// Editing

void TFormTrackTypes::showEvent(QShowEvent* event)
{
    // Only shows started by the program reload the rows, so restoring a minimized dialog keeps
    // unsaved edits.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormTrackTypes::FormShow()
{
    bDelTrackDef->setEnabled(false);
    {
        // Signals are blocked so the selection handlers don't run while the rows are being
        // deleted.
        const QSignalBlocker blockTypes(lvTracktypes);
        const QSignalBlocker blockCurves(lvCurveTracks);
        lvTracktypes->clear();
        lvCurveTracks->clear();
    }
    // The cleared rows are gone, so the stored pointers must not keep pointing at them.
    CurrentTypeItem = nullptr;
    CurrentCurveItem = nullptr;
    for (std::size_t i = 0; i < TrackDefinitions.size(); ++i) {
        const TVLTrackDefinition def = TVLTrackDefinition::CreateFromLine(TrackDefinitions[i]);
        auto* row = new QTreeWidgetItem(lvTracktypes);
        // Column 0 shows the index, which is the type's number.
        row->setText(0, QString::number(i));
        // The run sound is also kept as data, because the text in column 2 can be blank. For
        // example, with 8 sounds, a RunSound of 9 shows no text, yet OK still writes back 9.
        row->setData(0, RunSoundRole, def.RunSound);
        row->setText(1, AnsiToQ(def.StraightFile));
        row->setText(2, def.RunSound >= 0 && def.RunSound < cbRunSound->count() ? cbRunSound->itemText(def.RunSound)
                                                                              : QString());
        // Column 3 holds the whole definition line, which is the working copy that curve edits
        // change.
        row->setText(3, AnsiToQ(def.SaveToString()));
    }
    UpdateMarkers();
}

// An empty selection passes the last current row with false: delete is disabled, but
// CurrentTypeItem stays set, so the combo and add curve still act on that row.
void TFormTrackTypes::TypeSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = lvTracktypes->selectedItems();
    if (selected.isEmpty())
        lvTracktypesSelectItem(CurrentTypeItem, false);
    else
        lvTracktypesSelectItem(selected.front(), true);
}

void TFormTrackTypes::CurveSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = lvCurveTracks->selectedItems();
    if (selected.isEmpty())
        lvCurveTracksSelectItem(CurrentCurveItem, false);
    else
        lvCurveTracksSelectItem(selected.front(), true);
}

// On a selection, loads the row into the edit and combo and rebuilds the curve list by parsing
// column 3. In every case it drops the current curve row and moves the marker.
void TFormTrackTypes::lvTracktypesSelectItem(QTreeWidgetItem* item, bool selected)
{
    if (selected && item) {
        bDelTrackDef->setEnabled(true);
        CurrentTypeItem = item;
        leObjectName->SetText(ItemText(item, 1));
        {
            // Blocked so that syncing the combo does not write back through cbRunSoundChange. An
            // empty column 2 makes findText return -1, which leaves the combo without a choice.
            const QSignalBlocker block(cbRunSound);
            cbRunSound->setCurrentIndex(cbRunSound->findText(item->text(2)));
        }
        // This blocker lasts to the end of the branch, so rebuilding the curve rows triggers no
        // CurveSelectionChanged.
        const QSignalBlocker block(lvCurveTracks);
        lvCurveTracks->clear();
        for (const auto& curve : TVLTrackDefinition::CreateFromLine(ItemText(item, 3)).Curves) {
            auto* row = new QTreeWidgetItem(lvCurveTracks);
            row->setText(0, QString::number(curve.Radius));
            row->setText(1, AnsiToQ(curve.FileName));
        }
    } else {
        bDelTrackDef->setEnabled(false);
    }
    CurrentCurveItem = nullptr;
    UpdateMarkers();
}

// The item is stored even on deselection, so set still acts on the last curve row that was picked.
void TFormTrackTypes::lvCurveTracksSelectItem(QTreeWidgetItem* item, bool selected)
{
    CurrentCurveItem = item;
    if (selected && item) {
        leObjectfileCurved->SetText(ItemText(item, 1));
        leMaxCurveUse->SetText(ItemText(item, 0));
    }
}

void TFormTrackTypes::bSelectObjectfilenameStraightClick()
{
    if (!FormSelectObject)
        return;
    // Browsing starts in the tracks folder.
    FormSelectObject->SelectFolder("tracks");
    if (FormSelectObject->Execute() != mrOk)
        return;
    leObjectName->SetText(FormSelectObject->SelectedPath);
    // Only column 1 is updated, not the line in column 3. OK takes the straight file from column
    // 1, so the change is still saved.
    if (CurrentTypeItem)
        CurrentTypeItem->setText(1, AnsiToQ(FormSelectObject->SelectedPath));
}

void TFormTrackTypes::bSelectObjectfilenameCurvedClick()
{
    if (!FormSelectObject)
        return;
    FormSelectObject->SelectFolder("tracks");
    // The curved file only fills the edit; add or set commits it to the row.
    if (FormSelectObject->Execute() == mrOk)
        leObjectfileCurved->SetText(FormSelectObject->SelectedPath);
}

void TFormTrackTypes::cbRunSoundChange()
{
    const int index = cbRunSound->currentIndex();
    // Nothing happens without a current row or when the combo has no choice.
    if (!CurrentTypeItem || index < 0)
        return;
    CurrentTypeItem->setText(2, cbRunSound->itemText(index));
    // The data is what OK and RebuildWorkingLine read; the text is only for display.
    CurrentTypeItem->setData(0, RunSoundRole, index);
}

void TFormTrackTypes::bAddTrackDefClick()
{
    const std::string file = leObjectName->Text();
    if (!CheckObjectFile(file, "utracktypes_no_object"))
        return;
    // With no combo choice, sound 0 is used.
    const int runSound = std::max(0, cbRunSound->currentIndex());
    auto* row = new QTreeWidgetItem(lvTracktypes);
    // The new row's number is the old row count; for example, after five rows it shows 5.
    row->setText(0, QString::number(lvTracktypes->topLevelItemCount() - 1));
    row->setData(0, RunSoundRole, runSound);
    row->setText(1, AnsiToQ(file));
    row->setText(2, cbRunSound->itemText(runSound));
    // The line has no curves yet; a file a.b with sound 2 gives "a.b",2 with the file in quotes.
    row->setText(3, AnsiToQ("\"" + file + "\"," + std::to_string(runSound)));
    // The row becomes current and gets the marker without being selected, so add curve appends to
    // it.
    CurrentTypeItem = row;
    UpdateMarkers();
}

void TFormTrackTypes::bDelTrackDefClick()
{
    const QList<QTreeWidgetItem*> selected = lvTracktypes->selectedItems();
    if (selected.isEmpty())
        return;
    {
        const QSignalBlocker blockTypes(lvTracktypes);
        const QSignalBlocker blockCurves(lvCurveTracks);
        // Deleting the item also removes it from the tree.
        delete selected.front();
        lvTracktypes->clearSelection();
        lvCurveTracks->clear();
    }
    CurrentTypeItem = nullptr;
    CurrentCurveItem = nullptr;
    bDelTrackDef->setEnabled(false);
    // The rows' numbers are the types' numbers after OK.
    for (int i = 0; i < lvTracktypes->topLevelItemCount(); ++i)
        lvTracktypes->topLevelItem(i)->setText(0, QString::number(i));
    UpdateMarkers();
}

bool TFormTrackTypes::CheckCurveFields() const
{
    int radius = 0;
    // The value must be a whole number within ±1,000,000.
    if (!ReadWholeEdit(leMaxCurveUse, -1000000, 1000000, radius))
        return false;
    // The sign gives the curve direction (<0 left, >0 right), so zero is refused.
    if (radius == 0) {
        MessageDlg(GetMessageText("utracktypes_bad_radius"), mtWarning, mbOK);
        return false;
    }
    return CheckObjectFile(leObjectfileCurved->Text(), "utracktypes_no_curve_object");
}

void TFormTrackTypes::bAddCurveDefClick()
{
    if (!CurrentTypeItem || !CheckCurveFields())
        return;
    // The value is written as the parsed integer rather than the raw text.
    const std::string radius = std::to_string(StrToIntDef(leMaxCurveUse->Text(), 0));
    // Appends a pair to the line. For example, "s.b",0 with 300 and c.b becomes "s.b",0,300,"c.b"
    // (file names quoted).
    CurrentTypeItem->setText(
        3, AnsiToQ(ItemText(CurrentTypeItem, 3) + "," + radius + ",\"" + leObjectfileCurved->Text() + "\""));
    // Re-selecting the row parses the longer line back into the curve list.
    lvTracktypesSelectItem(CurrentTypeItem, true);
}

void TFormTrackTypes::bSetCurveDefClick()
{
    if (!CurrentCurveItem || !CheckCurveFields())
        return;
    CurrentCurveItem->setText(0, QString::number(StrToIntDef(leMaxCurveUse->Text(), 0)));
    CurrentCurveItem->setText(1, AnsiToQ(leObjectfileCurved->Text()));
    // The line is rebuilt from every curve row, so it picks up the changed row.
    RebuildWorkingLine();
}

void TFormTrackTypes::bDelCurveDefClick()
{
    const QList<QTreeWidgetItem*> selected = lvCurveTracks->selectedItems();
    if (selected.isEmpty())
        return;
    {
        const QSignalBlocker block(lvCurveTracks);
        delete selected.front();
        lvCurveTracks->clearSelection();
    }
    CurrentCurveItem = nullptr;
    RebuildWorkingLine();
}

// Rebuilds column 3 from column 1, the run-sound data and the curve rows in list order. This is
// correct only while the curve list shows the current row's curves.
void TFormTrackTypes::RebuildWorkingLine()
{
    if (!CurrentTypeItem)
        return;
    std::string line = "\"" + ItemText(CurrentTypeItem, 1) + "\"," +
                       std::to_string(CurrentTypeItem->data(0, RunSoundRole).toInt());
    for (int i = 0; i < lvCurveTracks->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* curve = lvCurveTracks->topLevelItem(i);
        line += "," + ItemText(curve, 0) + ",\"" + ItemText(curve, 1) + "\"";
    }
    CurrentTypeItem->setText(3, AnsiToQ(line));
}

void TFormTrackTypes::UpdateMarkers()
{
    // Only the current row gets the arrow; every other row's icon is cleared.
    const QIcon marker = style()->standardIcon(QStyle::SP_ArrowRight);
    for (int i = 0; i < lvTracktypes->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvTracktypes->topLevelItem(i);
        row->setIcon(0, row == CurrentTypeItem ? marker : QIcon());
    }
}

bool TFormTrackTypes::Button1Click()
{
    TStrings lines;
    for (int i = 0; i < lvTracktypes->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvTracktypes->topLevelItem(i);
        TVLTrackDefinition def;
        def.StraightFile = ItemText(row, 1);
        def.RunSound = row->data(0, RunSoundRole).toInt();
        // Items 0 and 1 are the straight file and the sound, which are taken from column 1 and the
        // data instead. The curve pairs start at item 2.
        const TStrings items = CommaTextToList(ItemText(row, 3));
        // For items s.b,0,300,c.b,-200,d.b, k=2 adds (300, c.b) and k=4 adds (-200, d.b). A
        // trailing unpaired item fails k+1 < size and is dropped.
        for (std::size_t k = 2; k + 1 < items.size(); k += 2)
            def.AddCurve(StrToIntDef(items[k], 0), items[k + 1]);
        lines.push_back(def.SaveToString());
    }
    // The old lines are kept so they can be put back if the save fails.
    TStrings previous = std::move(TrackDefinitions);
    TrackDefinitions = std::move(lines);
    if (!SaveTrackDefinitions()) {
        // errno is read right after the failure, before building or showing the message can change
        // it.
        const int error = errno;
        TrackDefinitions = std::move(previous);
        MessageDlg(WriteFailedMessage("utracktypes_save_failed", TVLTrackTypes::FilePath(ProgramFolder()), error),
                   mtError, mbOK);
        return false;
    }
    // Set only after a successful save.
    TrackTypes.UsingDefaults = false;
    accept();
    return true;
}

void TFormTrackTypes::Button2Click()
{
    // Only the rows held the edits, and TrackDefinitions is untouched, so the next show reloads
    // the saved lines.
    reject();
}
