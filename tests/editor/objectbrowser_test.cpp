// The object browser panel over a fixture library, the object picker and
// the predefined-objects list editor.

#include "startuptesthelpers.h"

#include "editor/formoptions.h"
#include "editor/formpredefinedobjects.h"
#include "editor/formselectobject.h"
#include "editor/frmobjects.h"
#include "model/vlobject.h"

#include <QLabel>
#include <QScrollArea>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Builds a small object library under the program folder and runs the object browser panel, the
// object picker and the predefined-objects editor against it. SetUp creates folders that differ
// only in letter case, a dot folder, a nested folder, an empty folder, a link back to the parent
// and files of several extensions and cases, then sets ObjectsRoot to the library; TearDown clears
// ObjectsRoot before the base teardown runs. Texts and Choose read and set list items by their
// exact text. ShowFolder runs the panel's refresh-then-folder-click order. PickWith installs a
// responder that answers each modal picker showing from a queue of file names, counting the picks
// and recording whether the folder list was visible for each.
class ObjectBrowserTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Lib ends in a slash, so the folder and file names below are appended to it directly.
        Lib = Program + "lib/";
        // Both "Backgrounds" and "backgrounds" exist so the tests can tell them apart; ".svn" must
        // stay out of the folder list, "poles" stays empty, and "misc/nested" holds a file that
        // must not be listed under misc.
        for (const char* folder : {"walls", "platforms", "Backgrounds", "backgrounds", "misc/nested", ".svn", "poles"})
            fs::create_directories(Lib + folder);
        // Empty files: the .b3d names in either case must be listed, readme.txt and the dot file
        // must not, and sky.bmp shows only in the lower-case backgrounds folder.
        for (const char* file : {"walls/brick_l.b3d", "walls/brick_r.b3d", "walls/Stone.B3D", "walls/readme.txt",
                                 "walls/.hidden.b3d", "platforms/Wall.b3d", "platforms/concl.b3d",
                                 "Backgrounds/hill.b3d", "backgrounds/sky.bmp", "backgrounds/sky.b3d",
                                 "misc/nested/deep.b3d", ".svn/x.b3d"})
            std::ofstream(Lib + file) << "";
        std::ofstream(Lib + "misc/kuh1.b3d", std::ios::binary)
            << ";author=Anna Berg\r\n;description=A cow\r\n;copyright=free\r\nLoad b.bmp\r\nLOAD a,1.bmp\r\n"
               "load b.bmp\r\nvertex 1,0,2\r\n";
        // The link points at the library's parent and must not appear among the folders, as the
        // first test checks.
        fs::create_directory_symlink("..", Lib + "loop");
        // Set before any panel is built in a test; TearDown clears it so later tests do not
        // inherit it.
        ObjectsRoot = Lib;
    }
    void TearDown() override
    {
        ObjectsRoot.clear();
        StartupTest::TearDown();
    }
    // Keeps list order, so comparing with an expected list also checks the sorting.
    static QStringList Texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // ASSERT_EQ in a void helper only leaves the helper, so a missing or doubled item is recorded
    // as a failure while the calling test goes on.
    static void Choose(QListWidget* list, const QString& text)
    {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // Sets both the current item and its selected state, so the item is chosen whichever of
        // the two the panel reads.
        list->setCurrentItem(items.front());
        items.front()->setSelected(true);
    }
    // Shows the panel with the files of a folder listed.
    static void ShowFolder(TFrmObjects& frame, const QString& folder)
    {
        // A fixed size and show() give the lists real geometry, which the later geometry, click
        // and drag checks rely on.
        frame.resize(320, 480);
        frame.show();
        // Choosing an item is followed by an explicit call to the folder click handler, as
        // everywhere in these tests, to list that folder's files.
        frame.refresh1Click();
        Choose(frame.lvObjFolders, folder);
        frame.lvObjFoldersClick();
    }
    // Answers the picker by choosing the file (shown in the folder the
    // caller preset), or cancels it with Escape when file is empty.
    void PickWith(std::vector<QString> files)
    {
        // Mutable, so files is a queue the responder owns and consumes, one entry per picker
        // showing; message boxes get their default answer.
        Answer = [this, files](const TDialogRequest& r) mutable {
            TDialogAnswer a;
            if (r.Kind == TDialogKind::MessageBox) {
                a.Result = DefaultMessageAnswer(r.Buttons);
                return a;
            }
            // Only the picker's own modal showing is handled; any other window gets an empty
            // answer unless an outer responder handled it first.
            if (r.Kind != TDialogKind::ModalWindow || r.Window != FormSelectObject)
                return a;
            ++Picks;
            FormSelectObject->show();
            // Recorded before anything is chosen, so the test can check whether the caller hid the
            // folder list for this pick.
            PickerFoldersVisible.push_back(!FormSelectObject->FrmObjects1->lvObjFolders->isHidden());
            // An exhausted queue acts like an empty entry and cancels: with PickWith({"Wall.b3d"})
            // the first pick chooses Wall.b3d and any further pick is cancelled with Escape.
            const QString file = files.empty() ? QString() : files.front();
            if (!files.empty())
                files.erase(files.begin());
            if (file.isEmpty()) {
                QTest::keyClick(FormSelectObject, Qt::Key_Escape);
            } else {
                Choose(FormSelectObject->FrmObjects1->lvObjects, file);
                FormSelectObject->Button1->click();
            }
            // Mapped from the dialog's own result: Escape rejects, and OK only accepts once a file
            // is chosen, so mrOk means the picker really accepted.
            a.Result = FormSelectObject->result() == QDialog::Accepted ? mrOk : mrCancel;
            return a;
        };
    }
    std::string Lib;
    // Picks counts picker showings over the whole test; PickerFoldersVisible gets one entry per
    // pick in the same order.
    int Picks = 0;
    std::vector<bool> PickerFoldersVisible;
};

} // namespace

TEST_F(ObjectBrowserTest, ListsFoldersWithoutDotFoldersAndLinks)
{
    TFrmObjects frame;
    EXPECT_EQ(TFrmObjects::LibraryPath(), Program + "lib");
    frame.refresh1Click();
    // Sorted ignoring letter case with the two backgrounds folders side by side, capital first;
    // ".svn", the link "loop" and the nested folder are absent.
    EXPECT_EQ(Texts(frame.lvObjFolders),
              (QStringList{"Backgrounds", "backgrounds", "misc", "platforms", "poles", "walls"}));
    EXPECT_FALSE(frame.HasSelection());

    // Object files of any letter case, not other files nor hidden ones; the
    // first is chosen and its information shown.
    Choose(frame.lvObjFolders, "walls");
    frame.lvObjFoldersClick();
    // Ignoring letter case brick comes before Stone, although by character code "S" sorts before
    // "b"; readme.txt and .hidden.b3d are left out.
    EXPECT_EQ(Texts(frame.lvObjects), (QStringList{"brick_l.b3d", "brick_r.b3d", "Stone.B3D"}));
    EXPECT_TRUE(frame.HasSelection());
    EXPECT_EQ(frame.SelectedFolder(), "walls");
    // A folder click selects its first file on its own, so the information labels fill without a
    // file click.
    EXPECT_EQ(frame.SelectedFile(), "brick_l.b3d");
    EXPECT_EQ(frame.SelectedFullPath(), Program + "lib/walls/brick_l.b3d");

    // Only "backgrounds" itself lists bitmaps.
    Choose(frame.lvObjFolders, "backgrounds");
    frame.lvObjFoldersClick();
    // In the lower-case folder sky.bmp is listed and sky.b3d is not, while the capital-case folder
    // lists its .b3d like any other folder.
    EXPECT_EQ(Texts(frame.lvObjects), QStringList{"sky.bmp"});
    Choose(frame.lvObjFolders, "Backgrounds");
    frame.lvObjFoldersClick();
    EXPECT_EQ(Texts(frame.lvObjects), QStringList{"hill.b3d"});

    // Nested folders are not searched; an empty folder lists nothing.
    Choose(frame.lvObjFolders, "misc");
    frame.lvObjFoldersClick();
    // deep.b3d in misc/nested is not listed, only the file directly in misc.
    EXPECT_EQ(Texts(frame.lvObjects), QStringList{"kuh1.b3d"});
    Choose(frame.lvObjFolders, "poles");
    frame.lvObjFoldersClick();
    EXPECT_EQ(frame.lvObjects->count(), 0);
    // Choosing a folder with no files leaves nothing selected, even though a folder is chosen.
    EXPECT_FALSE(frame.HasSelection());

    // A missing library lists no folders.
    fs::remove_all(Lib);
    frame.refresh1Click();
    EXPECT_EQ(frame.lvObjFolders->count(), 0);
}

TEST_F(ObjectBrowserTest, ShowsTheChosenObjectsInformation)
{
    TFrmObjects frame;
    frame.refresh1Click();
    Choose(frame.lvObjFolders, "misc");
    frame.lvObjFoldersClick();
    EXPECT_EQ(frame.lAutor->text(), "Anna Berg");
    EXPECT_EQ(frame.lDescription->text(), "A cow");
    EXPECT_EQ(frame.lDescription->toolTip(), "A cow");
    EXPECT_EQ(frame.lCopyright->text(), "free");
    // The Load keyword is matched in any case, b.bmp appears once though loaded twice, the names
    // are sorted, and the name holding a comma is quoted.
    EXPECT_EQ(frame.lBitmaps->text(), "\"a,1.bmp\",b.bmp");
    // A click shows the object clicked.
    std::ofstream(Lib + "misc/kuh2.b3d") << ";description=A calf\r\n";
    frame.lvObjFoldersClick();
    frame.show();
    // The frame must be shown for visualItemRect to give a point inside the viewport the click can
    // hit.
    QTest::mouseClick(frame.lvObjects->viewport(), Qt::LeftButton, {}, frame.lvObjects->visualItemRect(frame.lvObjects->item(1)).center());
    // kuh2 has no author line, so the joined text equals "A calf" only if the previous author was
    // cleared.
    EXPECT_EQ(frame.lDescription->text() + frame.lAutor->text(), "A calf");

    // A bitmap has none of them.
    Choose(frame.lvObjFolders, "backgrounds");
    frame.lvObjFoldersClick();
    // The folder click selects sky.bmp, and its information labels come out empty.
    EXPECT_EQ(frame.lAutor->text(), "");
    EXPECT_EQ(frame.lDescription->text(), "");
}

TEST_F(ObjectBrowserTest, ListsStayInPlaceAndLongTextsWrap)
{
    const std::string words = "a long text that goes on and on over many lines of the information area";
    std::ofstream(Lib + "misc/long.b3d") << ";description=" + words + " " + words + "\r\n;copyright=" + words + "\r\n";
    std::ofstream(Lib + "misc/\xD0\xB6.b3d") << ""; // a name route files cannot hold: a message instead
    TFrmObjects frame;
    ShowFolder(frame, "misc");
    // Lets the layout settle before the file list's geometry is recorded.
    QApplication::processEvents();
    const QRect files = frame.lvObjects->geometry();
    // Switching between a long description, the file with the unusual name and a short one must
    // not move or resize the file list.
    for (const char* file : {"long.b3d", "\xD0\xB6.b3d", "long.b3d", "kuh1.b3d"}) {
        Choose(frame.lvObjects, QString::fromUtf8(file));
        QApplication::processEvents();
        EXPECT_EQ(frame.lvObjects->geometry(), files) << file;
    }
    // Wrapped whole, to be scrolled to within the area.
    Choose(frame.lvObjects, "long.b3d");
    QApplication::processEvents();
    for (QLabel* label : {frame.lDescription, frame.lCopyright}) {
        // Taller than one line plus a margin means the text wrapped; at least heightForWidth means
        // no wrapped line is cut off.
        EXPECT_GT(label->height(), label->fontMetrics().height() + 4);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    // Beside the area's scroll bar, and where it was when widened.
    const int left = frame.lDescription->x();
    for (int width : {300, 700}) {
        frame.resize(width, 480);
        QApplication::processEvents();
        QWidget* area = frame.Panel1->viewport();
        for (QLabel* label : {frame.lDescription, frame.lCopyright})
            EXPECT_LE(label->mapTo(area, QPoint(label->width(), 0)).x(), area->width()) << width;
        EXPECT_EQ(frame.lDescription->x(), left) << width;
    }
}

TEST_F(ObjectBrowserTest, StructureViewerAbsenceAndFailureAreReported)
{
    TFrmObjects frame;
    frame.runstructureviewer1Click(); // no options, no BVE folder
    fs::create_directories(Dir / "bve");
    PutFile("set.ini", "[Settings]\r\nBVE_Folder=" + (Dir / "bve").string() + "\r\n");
    // The options form now names a BVE folder that holds no viewer, so the second click reports
    // the same absence as the first.
    CreateForm(FormOptions);
    frame.runstructureviewer1Click();
    EXPECT_EQ(CountMessageKey("ufrmobjects_no_sv"), 2);
    // The absence message offers only Cancel.
    EXPECT_EQ(Requests.back().Buttons, mbCancel);

    // A viewer that cannot be run is not reported as running.
    std::ofstream(Dir / "bve" / "strview.exe") << "MZ";
    frame.runstructureviewer1Click();
    EXPECT_EQ(CountMessageKey("ufrmobjects_sv_failed"), 1);
    EXPECT_EQ(CountMessageKey("ufrmobjects_sv_running"),
              0);
}

TEST_F(ObjectBrowserTest, PickerReturnsTheChosenObject)
{
    CreateForm(FormSelectObject);
    TFormSelectObject* picker = FormSelectObject;
    EXPECT_TRUE(picker->ShowFolders);
    EXPECT_TRUE(picker->InitialFolder.empty());
    // The folder name is matched ignoring case: "WALLS" selects walls.
    picker->SelectFolder("WALLS");
    picker->show();
    EXPECT_EQ(picker->FrmObjects1->SelectedFolder(), "walls");

    // OK without a chosen object leaves the dialog open.
    picker->FrmObjects1->lvObjects->clearSelection();
    picker->Button1->click();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(picker->SelectedPath.empty());

    Choose(picker->FrmObjects1->lvObjects, "Stone.B3D");
    picker->Button1->click();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    // SelectedPath joins folder and file with a backslash and keeps the file's own letter case.
    EXPECT_EQ(picker->SelectedPath, "walls\\Stone.B3D");
    EXPECT_EQ(picker->SelectedFile, "Stone.B3D");

    // The folder is preselected the next time; the result is cleared.
    picker->show();
    EXPECT_TRUE(picker->SelectedPath.empty());
    EXPECT_EQ(picker->FrmObjects1->SelectedFolder(), "walls");
    // A double-click on an object chooses it.
    emit picker->FrmObjects1->lvObjects->itemDoubleClicked(picker->FrmObjects1->lvObjects->item(1));
    EXPECT_EQ(picker->SelectedPath, "walls\\brick_l.b3d");

    // A folder that is missing lists nothing, not the files shown before.
    picker->InitialFolder = "grounds";
    picker->ShowFolders = false;
    picker->show();
    EXPECT_TRUE(picker->FrmObjects1->lvObjFolders->isHidden());
    EXPECT_EQ(picker->FrmObjects1->lvObjects->count(), 0);
    QTest::keyClick(picker, Qt::Key_Escape);
    // ShowFolders is back to true after the dialog closes, so hiding the folders lasts one showing
    // only.
    EXPECT_TRUE(picker->ShowFolders);
}

TEST_F(ObjectBrowserTest, PredefinedListRules)
{
    // walls drop "_l" or "_r" together with the extension; platforms drop the extension and the
    // last letter, as wall to "wal", concl to "con" and roofr to "roof"; poles and grounds keep
    // the whole file name.
    EXPECT_EQ(CutPredefinedSuffix("walls", "brick_l.b3d"), "brick");
    EXPECT_EQ(CutPredefinedSuffix("walls", "brick_r.b3d"), "brick");
    EXPECT_EQ(CutPredefinedSuffix("platforms", "wall.b3d"), "wal");
    EXPECT_EQ(CutPredefinedSuffix("platforms", "concl.b3d"), "con");
    EXPECT_EQ(CutPredefinedSuffix("platforms", "roofr.b3d"), "roof");
    EXPECT_EQ(CutPredefinedSuffix("poles", "pole_l.b3d"), "pole_l.b3d");
    EXPECT_EQ(CutPredefinedSuffix("grounds", "grass.b3d"), "grass.b3d");

    const TStrings lines{"1=Brick", "2=stone", "x", "2=other"};
    // Names are compared ignoring case ("brick" finds "1=Brick"), and the line "x", without '=',
    // is skipped.
    EXPECT_TRUE(PredefinedListHolds(lines, "brick"));
    EXPECT_TRUE(PredefinedListHolds(lines, "stone"));
    EXPECT_FALSE(PredefinedListHolds(lines, "other")); // its name looks up the first "2=" line
    // The next id is the largest id plus one: ids 1, 2 and 2 give 3, no lines give 1, and ids 1
    // and 7 give 8.
    EXPECT_EQ(NextPredefinedId(lines), 3);
    EXPECT_EQ(NextPredefinedId({}), 1);
    EXPECT_EQ(NextPredefinedId({"1=a", "7=b"}), 8); // not count + 1
}

TEST_F(ObjectBrowserTest, PredefinedDialogAddsDeletesAndKeepsTheDashLine)
{
    CreateForm(FormSelectObject);
    CreateForm(FormPredefinedObjects);
    TFormPredefinedObjects* dlg = FormPredefinedObjects;
    // Edits through the dialog: add brick_l twice (refused), cancel one
    // pick, delete a line and add again, then OK.
    PickWith({"brick_l.b3d", "brick_r.b3d", "", "Stone.B3D"});
    // The picker responder is wrapped; the outer one handles only the dialog's own showing and
    // forwards the rest, so the picks made by each bAdd click are answered from the queue.
    auto editing = Answer;
    Answer = [&, editing](const TDialogRequest& r) {
        if (r.Kind != TDialogKind::ModalWindow || r.Window != dlg)
            return editing(r);
        dlg->show();
        EXPECT_EQ(dlg->LPredefWhat->text(), "Walls");
        // The folder argument to EditList is empty, so "walls" comes from the other arguments.
        EXPECT_EQ(dlg->Folder, "walls");
        dlg->bAdd->click();
        dlg->bAdd->click(); // "brick" again: refused
        EXPECT_EQ(CountMessageKey("upredefobj_already"), 1);
        dlg->bAdd->click(); // cancelled with Escape
        // The "-" line of the items is not shown, and brick_l.b3d went in as "brick" with id 3.
        EXPECT_EQ(dlg->Lines(), (TStrings{"1=a", "2=b", "3=brick"}));
        // The fixed lines cannot be deleted, the others can.
        dlg->lbObj->setCurrentRow(1);
        EXPECT_FALSE(dlg->bDel->isEnabled());
        dlg->bDel->click();
        dlg->lbObj->setCurrentRow(0);
        EXPECT_FALSE(dlg->bDel->isEnabled());
        dlg->lbObj->setCurrentRow(2);
        EXPECT_TRUE(dlg->bDel->isEnabled());
        dlg->lbObj->setCurrentRow(1);
        dlg->lbObj->item(1)->setSelected(true);
        // Lowering FixedCount and running the click handler again makes row 1 deletable.
        dlg->FixedCount = 1;
        dlg->lbObjClick();
        EXPECT_TRUE(dlg->bDel->isEnabled());
        dlg->bDel->click();
        // After "2=b" is deleted the ids are 1 and 3, so the new id is 4, while count + 1 would
        // give 3 and repeat an id; Stone.B3D has no "_l" or "_r" and goes in lower-cased.
        dlg->bAdd->click(); // a new id after the largest, not count + 1
        EXPECT_EQ(dlg->Lines(), (TStrings{"1=a", "3=brick", "4=stone.b3d"}));
        dlg->Button1->click();
        TDialogAnswer a;
        a.Result = dlg->result() == QDialog::Accepted ? mrOk : mrCancel;
        return a;
    };
    TStrings items{"1=a", "-", "2=b"};
    EXPECT_TRUE(dlg->EditList("Walls", 2, "", items));
    // The "-" line comes back at the end of the written list.
    EXPECT_EQ(items, (TStrings{"1=a", "3=brick", "4=stone.b3d", "-"}));
    EXPECT_EQ(Picks, 4);
    // The folder list is hidden for the dialog's picks only.
    EXPECT_EQ(PickerFoldersVisible, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(FormSelectObject->ShowFolders);
}

TEST_F(ObjectBrowserTest, PredefinedRoofsUsePlatformFilesAndCancelKeepsTheList)
{
    CreateForm(FormSelectObject);
    CreateForm(FormPredefinedObjects);
    TFormPredefinedObjects* dlg = FormPredefinedObjects;
    // A single file for the one pick; the dialog is then left with Escape because ok stays false.
    PickWith({"Wall.b3d"});
    auto picking = Answer;
    bool ok = false;
    Answer = [&, picking](const TDialogRequest& r) {
        if (r.Kind != TDialogKind::ModalWindow || r.Window != dlg)
            return picking(r);
        dlg->show();
        dlg->bAdd->click();
        // The folder argument "platforms" is preselected in the picker.
        EXPECT_EQ(FormSelectObject->FrmObjects1->SelectedFolder(), "platforms");
        // Wall.b3d goes in as "wal" by the platforms rule, with the next id 2.
        EXPECT_EQ(dlg->Lines(), (TStrings{"1=x", "2=wal"}));
        if (ok)
            dlg->Button1->click();
        else
            QTest::keyClick(dlg, Qt::Key_Escape);
        TDialogAnswer a;
        a.Result = dlg->result() == QDialog::Accepted ? mrOk : mrCancel;
        return a;
    };
    TStrings items{"1=x"};
    // Cancelled, so EditList returns false and the items stay as they were.
    EXPECT_FALSE(dlg->EditList("Roofs", 6, "platforms", items));
    EXPECT_EQ(items, TStrings{"1=x"});
}

TEST_F(ObjectBrowserTest, FirstMoveWithAButtonHeldDragsTheChosenObject)
{
    TFrmObjects frame;
    ShowFolder(frame, "walls");
    int drags = 0;
    QList<QUrl> urls;
    Qt::DropActions offered;
    // DragLoop is called in place of running the drag: it counts the drag, keeps the dragged URLs
    // and offered actions, and returns a link action.
    TDragDrop::DragLoop = [&](QDrag& drag, Qt::DropActions actions, Qt::DropAction) {
        ++drags;
        urls = drag.mimeData()->urls();
        offered = actions;
        return Qt::LinkAction;
    };
    QWidget* viewport = frame.lvObjects->viewport();
    const QPoint at = frame.lvObjects->visualItemRect(frame.lvObjects->item(1)).center();
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        // The global position is derived from the viewport so it matches the local point.
        QMouseEvent e(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    // A move without a press starts nothing.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags, 0);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(frame.MouseIsDown());
    EXPECT_EQ(frame.SelectedFile(), "brick_r.b3d");
    // The first move after the press drags at once, without a distance threshold.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); // no distance travelled
    EXPECT_EQ(drags, 1);
    // Only linking is offered, and the one URL is the full local path of the pressed file.
    EXPECT_EQ(offered, Qt::DropActions(Qt::LinkAction));
    EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(Program + "lib/walls/brick_r.b3d"))});
    // Starting the drag clears the mouse-down state, so the next move with the button still held
    // starts nothing.
    EXPECT_FALSE(frame.MouseIsDown());
    // A second drag needs a new press.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    // A press with the right button drags as well.
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(drags, 2);
    // Reset so later tests run the drag loop unchanged.
    TDragDrop::DragLoop = nullptr;
}
