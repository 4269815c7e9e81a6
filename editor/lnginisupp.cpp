/*
 * Translates the editor's windows from an INI language file in the program folder and builds menus
 * that switch between such files. Translate is the entry point: CheckFile refuses an empty file
 * name, WriteDefaults adds every window caption and component text the file lacks, and Apply
 * copies the file's values back onto the widgets. The main and pop-up language menus are built
 * only on the first run. KindOf, ComponentKey, ComponentText and SetComponentText share one kind
 * per component, so the key WriteDefaults writes is the key Apply looks for. Each language menu
 * item carries its file name, and clicking it sets that file and runs Translate again.
 */
#include "editor/lnginisupp.h"

#include "editor/appforms.h"
#include "editor/vclwidgets.h"
#include "platform/gui/dialogs.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// A tab page sits in the tab widget's internal QStackedWidget, so the tab widget is the page's
// grandparent. Gives null, with index unusable, when the chain breaks or the page is not among the
// tabs.
QTabWidget* TabWidgetOf(const QObject* page, int& index)
{
    auto* w = qobject_cast<const QWidget*>(page);
    if (!w)
        return nullptr;
    auto* stack = qobject_cast<QStackedWidget*>(w->parent());
    if (!stack)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parent());
    if (!tabs)
        return nullptr;
    index = tabs->indexOf(const_cast<QWidget*>(w));
    return index >= 0 ? tabs : nullptr;
}

std::string NameOf(const QObject* o) { return QToAnsi(o->objectName()); }

// Status-bar keys "<name>.Panels[<digit>]": the name before the first ".",
// the digit after the last "[" (no "[": panel 0). False for another digit form.
bool SplitPanelKey(const std::string& key, std::string& name, int& panel)
{
    // With no "." the whole key is the name. For example, "StatusBar1.Panels[2]" gives
    // "StatusBar1" and panel 2, and a bare "StatusBar1" gives panel 0.
    name = key.substr(0, key.find('.'));
    std::size_t bracket = key.rfind('[');
    if (bracket == std::string::npos) {
        panel = 0;
        return true;
    }
    if (bracket + 1 >= key.size() || key[bracket + 1] < '0' || key[bracket + 1] > '9')
        return false;
    panel = key[bracket + 1] - '0';
    return true;
}

// Builds the keys that SplitPanelKey reads back: panel 3 of "StatusBar1" gives
// "StatusBar1.Panels[3]".
std::string PanelKey(const std::string& name, int panel)
{
    return name + ".Panels[" + std::to_string(panel) + "]";
}

// A covered component with its kind, name and section key worked out once per scan of its form.
struct TComponentEntry {
    QObject* Object;
    TLngINISupp::TComponentKind Kind;
    std::string Name;
    std::string Key;
};

// Components whose kind is None, such as menu separators or unrecognised widgets, get no entry and
// so no key.
std::vector<TComponentEntry> CoveredComponents(QWidget* form)
{
    std::vector<TComponentEntry> r;
    for (QObject* o : FormComponents(form)) {
        auto kind = TLngINISupp::KindOf(o);
        if (kind != TLngINISupp::TComponentKind::None)
            r.push_back({o, kind, NameOf(o), TLngINISupp::ComponentKey(o, kind)});
    }
    return r;
}

bool IsLanguageFile(const fs::directory_entry& entry)
{
    std::error_code ec;
    if (!entry.is_regular_file(ec))
        return false;
    std::string name = entry.path().filename().string();
    // The extension is compared ignoring case, so "English.LNG" counts. Names shorter than four
    // characters cannot carry it.
    if (name.size() < 4 || !SameText(std::string_view(name).substr(name.size() - 4), ".lng"))
        return false;
    // A file marked read-only (no write permission for anyone) is left out,
    // as the menu leaves out files carrying the read-only attribute.
    auto perms = entry.status(ec).permissions();
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return !ec && (perms & write) != fs::perms::none;
}

} // namespace

TLngINISupp::TLngINISupp(QObject* owner) : QObject(owner)
{
    setObjectName("LngINISupp1");
}

void TLngINISupp::SetFileName(const std::string& value)
{
    // Any folder in value is dropped: "/x/deutsch.lng" becomes the program folder plus
    // "deutsch.lng". An empty name stays empty, and CheckFile then refuses it.
    std::string name = ExtractFileName(value);
    FFileName = name.empty() ? std::string() : ProgramFolder() + name;
}

TLngINISupp::TComponentKind TLngINISupp::KindOf(const QObject* c)
{
    // The first test that matches decides the kind, so the order of the tests is their precedence.
    // A QToolButton on a QToolBar keeps its text in the tool tip (ToolButton); elsewhere it is a
    // SpeedButton.
    if (qobject_cast<const QPushButton*>(c))
        return TComponentKind::PushButton;
    if (auto* tb = qobject_cast<const QToolButton*>(c))
        return qobject_cast<QToolBar*>(tb->parent()) ? TComponentKind::ToolButton : TComponentKind::SpeedButton;
    if (qobject_cast<const TPanel*>(c))
        return TComponentKind::Panel;
    if (qobject_cast<const QLabel*>(c))
        return TComponentKind::Label;
    if (qobject_cast<const TLabeledEdit*>(c))
        return TComponentKind::LabeledEdit;
    if (qobject_cast<const TOpenDialog*>(c))
        return TComponentKind::OpenDialog;
    if (auto* a = qobject_cast<const QAction*>(c))
        return a->isSeparator() ? TComponentKind::None : TComponentKind::MenuItem;
    if (qobject_cast<const QMenu*>(c))
        return TComponentKind::MenuItem;
    if (qobject_cast<const QCheckBox*>(c))
        return TComponentKind::CheckBox;
    if (qobject_cast<const QGroupBox*>(c))
        return TComponentKind::GroupBox;
    if (qobject_cast<const QRadioButton*>(c))
        return TComponentKind::RadioButton;
    // Any widget not matched above that is a page of a QTabWidget is a tab sheet; the index found
    // is not needed here.
    int index = 0;
    if (TabWidgetOf(c, index))
        return TComponentKind::TabSheet;
    if (qobject_cast<const TStatusBar*>(c))
        return TComponentKind::StatusBar;
    return TComponentKind::None;
}

std::string TLngINISupp::ComponentKey(const QObject* c, TComponentKind kind)
{
    // A tool button's key gets "_hint" because its tool tip, not its text, is stored: "btnOpen"
    // becomes "btnOpen_hint".
    if (kind == TComponentKind::ToolButton)
        return NameOf(c) + "_hint";
    return NameOf(c);
}

std::string TLngINISupp::ComponentText(const QObject* c, TComponentKind kind)
{
    // Every cast below relies on kind having come from KindOf for this same object.
    switch (kind) {
    case TComponentKind::PushButton:
    case TComponentKind::SpeedButton:
    case TComponentKind::CheckBox:
    case TComponentKind::RadioButton:
        return QToAnsi(qobject_cast<const QAbstractButton*>(c)->text());
    case TComponentKind::ToolButton:
        return QToAnsi(qobject_cast<const QToolButton*>(c)->toolTip());
    case TComponentKind::Label:
        return QToAnsi(qobject_cast<const QLabel*>(c)->text());
    case TComponentKind::Panel:
        return qobject_cast<const TPanel*>(c)->Caption();
    case TComponentKind::LabeledEdit:
        return QToAnsi(qobject_cast<const TLabeledEdit*>(c)->EditLabel()->text());
    case TComponentKind::OpenDialog:
        // The dialog's Title is already held as ANSI, so it is returned (and set below) without
        // conversion.
        return qobject_cast<const TOpenDialog*>(c)->Title;
    case TComponentKind::MenuItem:
        if (auto* a = qobject_cast<const QAction*>(c))
            return QToAnsi(a->text());
        return QToAnsi(qobject_cast<const QMenu*>(c)->title());
    case TComponentKind::GroupBox:
        return QToAnsi(qobject_cast<const QGroupBox*>(c)->title());
    case TComponentKind::TabSheet: {
        int index = 0;
        QTabWidget* tabs = TabWidgetOf(c, index);
        return tabs ? QToAnsi(tabs->tabText(index)) : std::string();
    }
    // A status bar has one key per panel, read and written by WriteDefaults and Apply through
    // PanelText and SetPanelText.
    case TComponentKind::StatusBar:
    case TComponentKind::None:
        break;
    }
    return {};
}

void TLngINISupp::SetComponentText(QObject* c, TComponentKind kind, const std::string& ansi)
{
    QString text = AnsiToQ(ansi);
    switch (kind) {
    case TComponentKind::PushButton:
    case TComponentKind::SpeedButton:
    case TComponentKind::CheckBox:
    case TComponentKind::RadioButton:
        qobject_cast<QAbstractButton*>(c)->setText(text);
        break;
    case TComponentKind::ToolButton:
        qobject_cast<QToolButton*>(c)->setToolTip(text);
        break;
    case TComponentKind::Label:
        qobject_cast<QLabel*>(c)->setText(text);
        break;
    case TComponentKind::Panel:
        qobject_cast<TPanel*>(c)->setText(text);
        break;
    case TComponentKind::LabeledEdit:
        qobject_cast<TLabeledEdit*>(c)->EditLabel()->setText(text);
        break;
    case TComponentKind::OpenDialog:
        qobject_cast<TOpenDialog*>(c)->Title = ansi;
        break;
    case TComponentKind::MenuItem:
        if (auto* a = qobject_cast<QAction*>(c))
            a->setText(text);
        else
            qobject_cast<QMenu*>(c)->setTitle(text);
        break;
    case TComponentKind::GroupBox:
        qobject_cast<QGroupBox*>(c)->setTitle(text);
        break;
    case TComponentKind::TabSheet: {
        int index = 0;
        if (QTabWidget* tabs = TabWidgetOf(c, index))
            tabs->setTabText(index, text);
        break;
    }
    case TComponentKind::StatusBar:
    case TComponentKind::None:
        break;
    }
}

std::string TLngINISupp::ItemNameForFile(const std::string& fileName)
{
    // Examples: "Deutsch (CH).lng" gives "Deutsch__CH_", "1337.lng" gives "_1337", and an empty
    // name gives "_".
    std::string base = ExtractFileName(fileName);
    if (base.size() >= 4 && SameText(std::string_view(base).substr(base.size() - 4), ".lng"))
        base.resize(base.size() - 4);
    // Every byte outside ASCII letters, digits and "_" becomes "_", so a multi-byte character
    // yields several underscores.
    for (auto& c : base) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            c = '_';
    }
    if (base.empty() || (base[0] >= '0' && base[0] <= '9'))
        base.insert(base.begin(), '_');
    return base;
}

bool CheckLanguageFile(const std::string& fileName, bool& noFileName)
{
    noFileName = fileName.empty();
    if (noFileName) {
        ShowMessage("ERROR!!!\r\nFile not preset!");
        return false;
    }
    // The bytes are read only to test that the file can be read. The file is written later by
    // WriteDefaults, and only when a key is missing.
    std::string data;
    if (!ReadFileBytes(fileName, data))
        ShowMessage("WARNING!!!\r\n Language File Not Found! Its now creating a new!");
    return true;
}

bool TLngINISupp::CheckFile() { return CheckLanguageFile(FFileName, FNoFileName); }

bool TLngINISupp::Translate()
{
    // Without a file name nothing is written, applied or built.
    if (!CheckFile())
        return false;
    // The file is completed before it is applied, so texts it already holds win and new keys get
    // the windows' current texts.
    WriteDefaults();
    Apply();
    // The flags keep a second Translate, such as one after a language switch, from adding another
    // language menu.
    if (FMenu && !FMenuBuilt)
        BuildLanguageMenu();
    if (FPopupMenu && !FPopupBuilt)
        BuildPopupLanguageMenu();
    return true;
}

void TLngINISupp::WriteIfMissing(const std::string& section, const std::string& key, const std::string& value)
{
    // Loads and saves the whole file on each call that writes.
    TIniData ini;
    ini.LoadFromFile(FFileName);
    if (ini.ValueExists(section, key))
        return;
    ini.WriteString(section, key, value);
    ini.SaveToFile(FFileName);
}

void TLngINISupp::WriteDefaults()
{
    // The same keys as WriteIfMissing for each text, gathered into one write
    // of the file: a new language file gets hundreds of keys.
    TIniData ini;
    ini.LoadFromFile(FFileName);
    bool changed = false;
    auto put = [&](const std::string& section, const std::string& key, const std::string& value) {
        if (ini.ValueExists(section, key))
            return;
        ini.WriteString(section, key, value);
        changed = true;
    };
    for (QWidget* form : ApplicationForms()) {
        std::string section = NameOf(form);
        // A window without an object name has no section and is skipped.
        if (section.empty())
            continue;
        put(section, "_FormCaption", QToAnsi(form->windowTitle()));
        for (const auto& c : CoveredComponents(form)) {
            if (c.Kind == TComponentKind::StatusBar) {
                auto* bar = qobject_cast<TStatusBar*>(c.Object);
                for (int i = 0; i < bar->PanelCount(); ++i)
                    put(section, PanelKey(c.Name, i), bar->PanelText(i));
            } else {
                put(section, c.Key, ComponentText(c.Object, c.Kind));
            }
        }
    }
    // A file that already held every key is not rewritten.
    if (changed)
        ini.SaveToFile(FFileName);
}

void TLngINISupp::Apply()
{
    TIniData ini;
    ini.LoadFromFile(FFileName);
    // The main language menu's caption comes from [Language] MenuItem, "Language" when the key is
    // missing.
    FMenuItem = ini.ReadString("Language", "MenuItem", "Language");

    struct TFormEntry {
        QWidget* Form;
        std::string Name;
        std::vector<TComponentEntry> Components;
    };
    std::vector<TFormEntry> forms;
    // Forms and their components are gathered once, not once per key.
    for (QWidget* form : ApplicationForms())
        forms.push_back({form, NameOf(form), CoveredComponents(form)});

    // Sections that name no window, such as Language and Project_Messages, match no form and
    // change nothing.
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            std::string value = ini.ReadString(section, key, "");
            for (auto& f : forms) {
                if (f.Name != section)
                    continue;
                // The caption is set again for each key of the form's section, from _FormCaption,
                // and becomes "ERROR" when that key is missing.
                f.Form->setWindowTitle(AnsiToQ(ini.ReadString(section, "_FormCaption", "ERROR")));
                for (auto& c : f.Components) {
                    if (c.Kind == TComponentKind::StatusBar) {
                        std::string name;
                        int panel = 0;
                        // Each key is split and compared against each status bar of the form, so
                        // "StatusBar1.Panels[1]" sets panel 1 of StatusBar1 only.
                        if (SplitPanelKey(key, name, panel) && name == c.Name)
                            qobject_cast<TStatusBar*>(c.Object)->SetPanelText(panel, value);
                    } else if (c.Key == key) {
                        SetComponentText(c.Object, c.Kind, value);
                    }
                }
            }
        }
    }
}

QMenu* TLngINISupp::MakeLanguageMenu(QWidget* parent, const std::string& caption,
                                     const std::string& namePrefix, bool popup)
{
    std::vector<std::string> files;
    std::error_code ec;
    std::string folder = ProgramFolder();
    // With an error code a folder that cannot be listed gives an empty menu instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (IsLanguageFile(entry))
            files.push_back(entry.path().filename().string());
    // Items appear in byte order of the file names.
    std::sort(files.begin(), files.end());

    auto* menu = new QMenu(AnsiToQ(caption), parent);
    menu->setObjectName(popup ? "PLngItem" : "LngItem");
    SetTranslatable(menu, false);
    std::set<std::string> names;
    for (const auto& file : files) {
        std::string base = namePrefix + ItemNameForFile(file);
        std::string name = base;
        // Two files can map to one name: "a b.lng" and "a_b.lng" both give "a_b". The first in
        // sorted order keeps it, and the second becomes "a_b_2".
        for (int n = 2; names.count(name); ++n)
            name = base + "_" + std::to_string(n);
        names.insert(name);
        // The item's caption is the file's own [Language] Language value, or "ERROR" when that key
        // is missing.
        QAction* item = menu->addAction(AnsiToQ(IniReadString(folder + file, "Language", "Language", "ERROR")));
        item->setObjectName(QString::fromStdString(name));
        // The item remembers its own file, so a name with several dots (or
        // one made valid above) still leads to that very file.
        item->setData(QByteArray::fromStdString(file));
        // popup is captured so the item reaches the handler of its own menu.
        connect(item, &QAction::triggered, this, [this, item, popup] {
            if (popup)
                PopupLanguageItemClick(item);
            else
                LanguageItemClick(item);
        });
    }
    return menu;
}

void TLngINISupp::BuildLanguageMenu()
{
    if (!FMenu)
        return;
    // The caption is the MenuItem value from the last Apply, which Translate runs before building.
    FLngItem = MakeLanguageMenu(FMenu, FMenuItem, "", false);
    FMenu->addMenu(FLngItem);
    FMenuBuilt = true;
}

void TLngINISupp::BuildPopupLanguageMenu()
{
    if (!FPopupMenu)
        return;
    // The "P" prefix keeps pop-up item names apart from the main menu's, for example "PEnglish"
    // beside "English".
    FPLngItem = MakeLanguageMenu(FPopupMenu, "Language", "P", true);
    FPopupMenu->addMenu(FPLngItem);
    FPopupBuilt = true;
}

namespace {

// The file stored in the item's data comes first. Without it the object name is used, dropping the
// pop-up "P", so "PEnglish" gives "English.lng".
std::string ItemFile(QAction* item, bool popup)
{
    std::string file = item->data().toByteArray().toStdString();
    if (!file.empty())
        return file;
    std::string name = item->objectName().toStdString();
    if (popup && !name.empty())
        name.erase(0, 1);
    return name + ".lng";
}

} // namespace

void TLngINISupp::LanguageItemClick(QAction* item)
{
    if (!item)
        return;
    // SetFileName prefixes the program folder, so Translate works on that folder's copy of the
    // file.
    SetFileName(ItemFile(item, false));
    Translate();
    // The main menu is built once, so after a switch its title is set to the MenuItem value the
    // new file's Apply just read.
    if (FLngItem)
        FLngItem->setTitle(AnsiToQ(FMenuItem));
}

void TLngINISupp::PopupLanguageItemClick(QAction* item)
{
    if (!item)
        return;
    // The pop-up menu's caption is fixed, so nothing is renamed after the switch.
    SetFileName(ItemFile(item, true));
    Translate();
}
