/*
 * A dialog replaces one catalog id with another across a project's connections, for one kind of
 * field: track, ground, platform, background, poles, or left or right wall. Choosing a search type
 * fills both lists from the matching library catalog, or from the track type names. ItemValue
 * turns the chosen entries into ids, and bReplaceClick walks the connections, skipping those
 * InScope rejects and rewriting the field that Field selects. The scope can be narrowed to the
 * current route definition and to the selected area. When anything changed, a redraw is requested.
 */
#include "editor/formreplace.h"

#include "editor/formmain.h"
#include "editor/formoptions.h"
#include "editor/formtracktypes.h"
#include "editor/frmeditor.h"
#include "editor/msginisupp.h"
#include "editor/vclwidgets.h"
#include "model/currentsituation.h"
#include "model/vlcatalogs.h"
#include "model/vlconnection.h"
#include "model/vlhelpers.h"
#include "model/vlproject.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdlib>

TFormReplace* FormReplace = nullptr;

namespace {

// The catalog lines of the library for a search type; the track types'
// names for stTrack.
TStrings ValueLines(int searchType)
{
    const std::string program = ProgramFolder();
    // Without the options window the object folder is "lib".
    const std::string folder = FormOptions ? FormOptions->GetObjectFolder() : std::string("lib");
    TStrings lines;
    // The combo box index is used directly as the search type.
    switch (searchType) {
    case TFormReplace::stTrack:
        // Without the track types window the list stays empty.
        if (FormTrackTypes)
            FormTrackTypes->FillTrackNames(lines);
        break;
    case TFormReplace::stGround:
        lines = TVLGroundTexturelist(program, folder).Lines;
        break;
    case TFormReplace::stPlatform:
        lines = TVLPlatformlist(program, folder).Lines;
        break;
    case TFormReplace::stBackground:
        lines = TVLBackgroundTexturelist(program, folder).Lines;
        break;
    case TFormReplace::stPoles:
        lines = TVLCatenaryPoleList(program, folder).Lines;
        break;
    // Both wall sides share one catalog.
    case TFormReplace::stWallLeft:
    case TFormReplace::stWallRight:
        lines = TVLWalllist(program, folder).Lines;
        break;
    // No type chosen (index -1) gives an empty list.
    default:
        break;
    }
    return lines;
}

// The field a search type compares and sets; poles compare their magnitude.
int* Field(TVLConnection& c, int searchType)
{
    switch (searchType) {
    case TFormReplace::stTrack:
        return &c.TrackType;
    case TFormReplace::stGround:
        return &c.GroundId;
    case TFormReplace::stPlatform:
        return &c.PlatformId;
    case TFormReplace::stBackground:
        return &c.BackgroundId;
    case TFormReplace::stPoles:
        // A pole's sign is not part of the comparison: bReplaceClick matches and replaces only its
        // magnitude.
        return &c.Pole;
    case TFormReplace::stWallLeft:
        return &c.WallLeftId;
    case TFormReplace::stWallRight:
        return &c.WallRightId;
    default:
        return nullptr;
    }
}

} // namespace

TFormReplace::TFormReplace(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormReplace");
    setWindowTitle("Replace");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lSearchType = Named(new QLabel("Search type", this), "lSearchType");
    cbSearchType = Named(new QComboBox(this), "cbSearchType");
    cbSearchType->addItems({"Track", "Ground", "Platform", "Background", "Poles", "Wall left", "Wall right"});
    // No type is chosen at first, so both lists stay empty until the user picks one.
    cbSearchType->setCurrentIndex(-1);
    lSearchfor = Named(new QLabel("search for", this), "lSearchfor");
    cbSearchfor = Named(new QComboBox(this), "cbSearchfor");
    lReplaceby = Named(new QLabel("replace by", this), "lReplaceby");
    cbReplaceby = Named(new QComboBox(this), "cbReplaceby");
    for (QComboBox* list : {cbSearchfor, cbReplaceby})
        list->setMinimumContentsLength(28);
    grid->addWidget(lSearchType, 0, 0);
    grid->addWidget(cbSearchType, 0, 1);
    grid->addWidget(lSearchfor, 1, 0);
    grid->addWidget(cbSearchfor, 1, 1);
    grid->addWidget(lReplaceby, 2, 0);
    grid->addWidget(cbReplaceby, 2, 1);
    layout->addLayout(grid);

    GroupBox1 = Named(new QGroupBox("Scope restriction", this), "GroupBox1");
    auto* scope = new QVBoxLayout(GroupBox1);
    cbRouteDefinition = Named(new QCheckBox("current Route Definition", GroupBox1), "cbRouteDefinition");
    cbSelArea = Named(new QCheckBox("selected &area", GroupBox1), "cbSelArea");
    scope->addWidget(cbRouteDefinition);
    scope->addWidget(cbSelArea);
    layout->addWidget(GroupBox1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bReplace = Named(new QPushButton("&Replace", this), "bReplace");
    bReplace->setDefault(true);
    bCancel = Named(new QPushButton("&Close", this), "bCancel");
    bCancel->setAutoDefault(false);
    buttons->addWidget(bReplace);
    buttons->addWidget(bCancel);
    layout->addLayout(buttons);
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    StatusBar1 = new TStatusBar(this, "StatusBar1");
    StatusBar1->AddPanel("", 300);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(cbSearchType, &QComboBox::currentIndexChanged, this, &TFormReplace::cbSearchTypeChange);
    connect(bReplace, &QPushButton::clicked, this, [this] { bReplaceClick(); });
    connect(bCancel, &QPushButton::clicked, this, &TFormReplace::bCancelClick);

    if (FormMain && FormMain->FrmEditor) {
        connect(FormMain->FrmEditor, &TFrmEditor::ProjectClosing, this, [this](TVLProject* project) {
            if (Project == project)
                Project = nullptr;
        });
    }
}

void TFormReplace::showEvent(QShowEvent* event)
{
    // Only a show caused by the program refreshes the scope options; one from the window system,
    // such as a restore, does not.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormReplace::FormShow()
{
    // Route scope is offered only while a route definition is current; the box keeps its checked
    // state.
    cbRouteDefinition->setEnabled(CurrentSituation.CurrentRouteDefinition != nullptr);
}

void TFormReplace::cbSearchTypeChange()
{
    const TStrings lines = ValueLines(cbSearchType->currentIndex());
    for (QComboBox* list : {cbSearchfor, cbReplaceby}) {
        // Refilling the lists sends no change signals.
        const QSignalBlocker block(list);
        list->clear();
        for (const auto& line : lines)
            list->addItem(AnsiToQ(line));
        // The first entry is selected, or none when the catalog is empty.
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
}

bool TFormReplace::ItemValue(const QComboBox* list, int& value) const
{
    const int index = list->currentIndex();
    if (index < 0 || index >= list->count())
        return false;
    // Track entries carry no id: the entry's position is the track type, so the third name is type
    // 2.
    if (cbSearchType->currentIndex() == stTrack) {
        value = index;
        return true;
    }
    const std::string line = QToAnsi(list->itemText(index));
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    // Only a whole number before the "=" is an id.
    const std::string_view name = std::string_view(line).substr(0, eq);
    // Parsing with two different defaults detects failure: "12=Gravel" gives 12 both times and is
    // accepted, "0=None" gives 0 both times, while "x=..." gives 0 and 1 and is refused.
    value = StrToIntDef(name, 0);
    return value == StrToIntDef(name, 1);
}

bool TFormReplace::InScope(const TVLConnection& c) const
{
    // The route restriction applies only when a route is current and the box is checked.
    if (CurrentSituation.CurrentRouteDefinition && cbRouteDefinition->isChecked() && !Project->IsInRoute(&c, 0))
        return false;
    // Both ends of a connection must lie in the selection box; one end outside excludes it.
    if (cbSelArea->isChecked() &&
        (!InBox(c.StartPosition(), CurrentSituation.SelectionStart, CurrentSituation.SelectionEnd) ||
         !InBox(c.EndPosition(), CurrentSituation.SelectionStart, CurrentSituation.SelectionEnd)))
        return false;
    return true;
}

int TFormReplace::bReplaceClick()
{
    if (!Project || Project->Connections.Count() == 0) {
        StatusBar1->SetPanelText(0, "no connections in project");
        return 0;
    }
    const int type = cbSearchType->currentIndex();
    int from = 0;
    int to = 0;
    // Needs a type in range and an id from each list; otherwise only a hint is shown.
    if (type < stTrack || type > stWallRight || !ItemValue(cbSearchfor, from) || !ItemValue(cbReplaceby, to)) {
        StatusBar1->SetPanelText(0, Trim(GetMessageText("ureplace_choose")));
        return 0;
    }
    ProgressBar1->setValue(0);
    StatusBar1->SetPanelText(0, "replacing...");
    int n = 0;
    const int count = Project->Connections.Count();
    for (int i = 0; i < count; ++i) {
        // Computed in long long so that i * 100 cannot overflow; with 200 connections, i = 50
        // shows 25 percent.
        ProgressBar1->setValue(static_cast<int>(static_cast<long long>(i) * 100 / count));
        TVLConnection* c = Project->Connections.GetConnection(i);
        if (!c || !InScope(*c))
            continue;
        int* field = Field(*c, type);
        if (type == stPoles) {
            if (std::abs(*field) != from)
                continue;
            *field = SignOf(*field) * to;
        } else {
            if (*field != from)
                continue;
            *field = to;
        }
        // Every matching connection is counted, even when the search and replacement ids are the
        // same.
        ++n;
    }
    ProgressBar1->setValue(100);
    StatusBar1->SetPanelText(0, "completed. " + std::to_string(n) + " connections replaced.");
    // A redraw is requested only when at least one connection changed.
    if (n > 0)
        CurrentSituation.RefreshRequested = true;
    return n;
}

void TFormReplace::bCancelClick()
{
    reject();
}
