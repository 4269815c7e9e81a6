/*
 * Builds a route package from the open project. It gathers every file under two folders the user
 * names below railway\object and railway\route of the folder in FormOptions->BveFolder, shows them
 * in the list and hands them, with the project's details, to the package handler. The project
 * pointer is cleared when the editor closes that project, so a click after closing does nothing.
 * TBusy keeps the button disabled and the wait cursor up for the whole run, and the dialog is
 * accepted only after the handler succeeded and TBusy was undone.
 */
#include "editor/formcreatepackage.h"

#include "editor/formmain.h"
#include "editor/formoptions.h"
#include "editor/frmeditor.h"
#include "editor/msginisupp.h"
#include "editor/vclwidgets.h"
#include "model/vlhelpers.h"
#include "model/vlproject.h"
#include "platform/codepage.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

TFormCreatePackage* FormCreatePackage = nullptr;

namespace fs = std::filesystem;

namespace {

// Restores the cursor and the button however the run ends.
struct TBusy {
    // Disabled for the run, so a second run cannot be started meanwhile.
    QPushButton* Button;
    explicit TBusy(QPushButton* button) : Button(button)
    {
        Button->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusy()
    {
        QApplication::restoreOverrideCursor();
        Button->setEnabled(true);
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
};

} // namespace

TFormCreatePackage::TFormCreatePackage(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormCreatePackage");
    setWindowTitle("Route Packager");

    GroupBox1 = new QGroupBox("Sources", this);
    GroupBox1->setObjectName("GroupBox1");
    ObjDirEdit = new TLabeledEdit(GroupBox1, "ObjDirEdit");
    ObjDirEdit->EditLabel()->setText("Objects directory");
    RouteDirEdit = new TLabeledEdit(GroupBox1, "RouteDirEdit");
    RouteDirEdit->EditLabel()->setText("Route directory");
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName("ListBox1");
    auto* sources = new QVBoxLayout(GroupBox1);
    sources->addWidget(ObjDirEdit);
    sources->addWidget(RouteDirEdit);
    sources->addWidget(ListBox1, 1);

    lStatus = new QLabel("...", this);
    lStatus->setObjectName("lStatus");
    lStatus->setMinimumWidth(360);
    CreatePackage = new QPushButton("Create package", this);
    CreatePackage->setObjectName("CreatePackage");
    CreatePackage->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(lStatus);
    layout->addWidget(CreatePackage, 0, Qt::AlignRight);
    resize(420, 360);

    connect(CreatePackage, &QPushButton::clicked, this, &TFormCreatePackage::CreatePackageClick);
    // Connected only when the editor exists at construction; otherwise a closing project never
    // clears Project.
    if (FormMain && FormMain->FrmEditor)
        connect(FormMain->FrmEditor, &TFrmEditor::ProjectClosing, this, [this](TVLProject* project) {
            if (Project == project)
                Project = nullptr;
        });
}

namespace {

// A folder name below another: parts separated by "\" or "/", none of them
// empty (no leading separator) or of dots and blanks only, and no drive.
bool IsFolderBelow(const std::string& dir)
{
    // "C:\x" is refused by the colon alone.
    if (dir.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = dir.find_first_of("\\/", start);
        const std::string part = dir.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A separator at the end is allowed; nothing else may be empty.
        if (part.empty() ? end != std::string::npos || start == 0 : IsDotsAndBlanks(part))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

void TFormCreatePackage::CollectFiles(TStrings& List, const std::string& Folder, const std::string& Prefix)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // An unreadable folder ends the loop without an error and gives fewer or no entries; the
    // empty-list check in CreatePackageClick then refuses an empty result.
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Sorting by path gives the same list order on every run, whatever order the directory yields.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    for (const fs::directory_entry& entry : entries) {
        const std::string native = entry.path().filename().string();
        const auto name = ModelName(native);
        // A name with no model form is skipped, and when it is a folder so is everything below it;
        // its disk path is kept for the red list entries and the warning count.
        if (!name) {
            UnnamableFiles.push_back(Folder + "/" + native);
            continue;
        }
        // List entries are relative to the top folder with "\" separators: a.b3d inside subfolder
        // x gives "x\a.b3d".
        const std::string path = Prefix.empty() ? *name : Prefix + "\\" + *name;
        std::error_code typeError;
        const fs::file_status linkStatus = entry.symlink_status(typeError);
        const fs::file_status status = entry.status(typeError);
        if (fs::is_directory(status)) {
            // Folders whose names begin with a dot and links to folders are not descended, so the
            // walk follows only real subfolders.
            if (!native.empty() && native[0] != '.' && !fs::is_symlink(linkStatus))
                CollectFiles(List, Folder + "/" + native, path);
            continue;
        }
        // Anything whose followed status is not a directory is listed, links to files included.
        List.push_back(path);
        lStatus->setText(QString::fromStdString(Folder + "/" + native));
    }
}

void TFormCreatePackage::CreatePackageClick()
{
    // Nothing happens unless a project is set and still open.
    if (!Project)
        return;
    const std::string objDir = ObjDirEdit->Text();
    const std::string routeDir = RouteDirEdit->Text();
    // An empty name would package the whole object or route tree.
    if (Trim(objDir).empty() || Trim(routeDir).empty()) {
        MessageDlg(GetMessageText("ucreatepackage_no_dirs"), mtError, mbOK);
        return;
    }
    // The folders lie below the BVE folder's railway\object and
    // railway\route; "..", "." or a leading separator would reach files
    // elsewhere (the user's own) and pack them.
    for (const std::string& dir : {objDir, routeDir}) {
        if (!IsFolderBelow(dir)) {
            MessageDlg(GetMessageText("ucreatepackage_bad_dir") + dir, mtError, mbOK);
            return;
        }
    }
    if (!HasPackageHandler()) {
        MessageDlg(GetMessageText("ucreatepackage_no_packager"), mtError, mbOK);
        return;
    }
    // Without the options form, or when its folder check fails, the click ends with no message of
    // its own here.
    if (!FormOptions || !FormOptions->CheckBveFolder())
        return;

    {
        // The inner block ends TBusy before accept, and every early return inside it restores the
        // cursor and the button.
        TBusy busy(CreatePackage);
        ObjectList.clear();
        RouteList.clear();
        ListBox1->clear();
        const std::string bve = IncludeTrailingPathDelimiter(FormOptions->BveFolder);
        const std::string objectFolder = DiskPath(bve, "railway\\object\\" + objDir);
        const std::string routeFolder = DiskPath(bve, "railway\\route\\" + routeDir);
        // Cleared once before both walks, so the warning counts the unnamable files of both
        // folders.
        UnnamableFiles.clear();
        CollectFiles(ObjectList, objectFolder, "");
        CollectFiles(RouteList, routeFolder, "");
        // A mistyped folder name would give a package without the route;
        // nothing is written, and an earlier package of the route stays.
        for (const auto& [list, folder] : {std::pair(&ObjectList, objectFolder), std::pair(&RouteList, routeFolder)}) {
            if (list->empty()) {
                MessageDlg(GetMessageText("ucreatepackage_empty_folder") + Utf8ToAnsi(folder), mtError, mbOK);
                return;
            }
        }
        for (const std::string& f : ObjectList)
            ListBox1->addItem(AnsiToQ(f));
        for (const std::string& f : RouteList)
            ListBox1->addItem(AnsiToQ(f));
        for (const std::string& f : UnnamableFiles) {
            auto* item = new QListWidgetItem(QString::fromStdString(f), ListBox1);
            item->setForeground(Qt::red);
        }
        if (!UnnamableFiles.empty()) {
            std::string text = GetMessageText("tcreatepackage_not_ansi");
            // Only the first "%d" is replaced; a text without one is shown unchanged.
            if (const std::size_t at = text.find("%d"); at != std::string::npos)
                text.replace(at, 2, std::to_string(UnnamableFiles.size()));
            MessageDlg(text, mtWarning, mbOK);
        }

        TPackageRequest request;
        request.ObjectFiles = ObjectList;
        request.RouteFiles = RouteList;
        request.ObjectSource = objectFolder;
        request.RouteDir = routeDir;
        request.Project = Project;
        request.RouteName = Project->ProjectName;
        request.PicturePath = Project->LogoPath;
        request.Author = Project->Author;
        request.Homepage = Project->HomepageUrl;
        request.Description = Project->Description;
        request.Root = ProgramFolder();
        request.Credits = Project->Credits;
        // A refused or failed run leaves the dialog open with the list filled.
        if (!RunPackageHandler(request))
            return;
    }
    accept();
}
