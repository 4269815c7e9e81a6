// Program start-up: the 24 windows in their order, the object library root
// taken from the options, and the sample project of the program folder.

#include "startuptesthelpers.h"
#include "windowfit.h"

#include "app/packagerlink.h"
#include "editor/formmain.h"
#include "editor/frmeditor.h"
#include "editor/editorwindows.h"
#include "editor/formoptions.h"
#include "editor/formsetbvefolder.h"
#include "editor/startupforms.h"
#include "model/vlobject.h"

#include <QKeyEvent>

namespace {

// Tests program start-up on the shared StartupTest fixture. A parameterized test builds the
// application forms and, for each window name, checks that its buttons fit at 800x600 and that
// Escape closes it; ExpectEscapeCloses sends that key where the keyboard would be. Other tests
// check the order the forms are created in, the object root read from set.ini, that forms holding
// the editor's project lose it when the project is replaced, and that the sample project loads
// with the expected counts.
class ProgramTest : public StartupTest {};

class EveryWindowShowsItsButtonsAt800x600 : public StartupTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The packager link is installed after the base set-up and removed after the base
        // tear-down has run.
        InstallPackagerLink();
    }
    void TearDown() override
    {
        StartupTest::TearDown();
        RemovePackagerLink();
    }
};

// The windows of the program, and the folder dialog the options make.
const std::string EditorWindows[] = {
    "FormMain", "FormOptions", "CreateProj_Wizard", "FormAddons", "FormAbout", "FormTimetable",
    "FormTrackProperties", "FormTrain", "FormRouteDefinitions", "FormExport", "FormObjects", "FormStations",
    "FormBGMap", "FormNewBGImage", "FormProjectProperties", "FormSelectObject", "FormWelcome",
    "FormFreeObjProperties", "FormMoveEverything", "FormPackage", "FormPredefinedObjects", "FormCreatePackage",
    "FormTrackTypes", "FormReplace", "FormSetBveFolder"};

// Checks that Escape closes window, pressed where the keyboard is when the
// window is shown: its focus widget, else the first that takes Tab.
void ExpectEscapeCloses(QWidget* window)
{
    // Showing the window and running the event queue lets it assign its focus widget before that
    // widget is read.
    window->show();
    QApplication::processEvents();
    QWidget* target = window->focusWidget();
    // With no focus widget, the walk goes round the focus chain from the widget after the window
    // and stops on returning to the window. It takes the first widget that accepts Tab and is
    // enabled and visible within the window.
    for (QWidget* w = window->nextInFocusChain(); !target && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled())
            target = w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // If no widget qualifies, the key goes to the window itself, so every window is tried.
    QApplication::sendEvent(target ? target : window, &press);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString() << " stays open after Escape in "
                                      << (target ? target->objectName().toStdString() : "the window");
    // Hiding in any case means a failed expectation does not leave the window shown for later
    // cases.
    window->hide();
}

} // namespace

TEST_P(EveryWindowShowsItsButtonsAt800x600, Editor)
{
    CreateApplicationForms();
    const std::string name = GetParam();
    // FormSetBveFolder is not among ApplicationForms (the creation-order list has 24 names, this
    // one 25), so a dialog is built on the stack from FormOptions and destroyed on return.
    if (name == "FormSetBveFolder") {
        TFormSetBveFolder dialog(FormOptions);
        windowfit::ExpectButtonsShown(&dialog);
        ExpectEscapeCloses(&dialog);
        return;
    }
    if (name == "FormMain") {
        // With a project, the plan and its panels are shown.
        FormMain->FrmEditor->SetProject(std::make_unique<TVLProject>());
        FormMain->EnableProjectCommands(true);
    }
    // Forms are matched by objectName, and the first match ends the case. A name with no form
    // falls through to the failure below.
    for (QWidget* form : ApplicationForms())
        if (form->objectName().toStdString() == name) {
            // The wizard goes back from its second page on.
            windowfit::ExpectButtonsShown(form, name == "CreateProj_Wizard" ? std::set<std::string>{"Back"}
                                                                              : std::set<std::string>{});
            // Escape closes every window but the main one.
            if (name != "FormMain")
                ExpectEscapeCloses(form);
            return;
        }
    ADD_FAILURE() << "no window " << name;
}

// The name generator returns the parameter, so each case is named after its window, e.g.
// Windows/EveryWindowShowsItsButtonsAt800x600.Editor/FormMain.
INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowShowsItsButtonsAt800x600, ::testing::ValuesIn(EditorWindows),
                         [](const auto& info) { return info.param; });

TEST_F(ProgramTest, CreatesTheWindowsInOrder)
{
    PutFile("set.ini", "[Settings]\r\nBVE_Folder=" + Program + "\r\nObjectFolder=lib\r\n");
    CreateApplicationForms();
    std::vector<std::string> names;
    for (QWidget* form : ApplicationForms())
        names.push_back(form->objectName().toStdString());
    // This is the EditorWindows list without FormSetBveFolder, in the same order.
    const std::vector<std::string> expected{
        "FormMain", "FormOptions", "CreateProj_Wizard", "FormAddons", "FormAbout", "FormTimetable",
        "FormTrackProperties", "FormTrain", "FormRouteDefinitions", "FormExport", "FormObjects", "FormStations",
        "FormBGMap", "FormNewBGImage", "FormProjectProperties", "FormSelectObject", "FormWelcome",
        "FormFreeObjProperties", "FormMoveEverything", "FormPackage", "FormPredefinedObjects",
        "FormCreatePackage", "FormTrackTypes", "FormReplace"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ObjectsRoot, Program + "lib/");
    // Nothing is shown before the event loop runs.
    for (QWidget* form : ApplicationForms())
        EXPECT_FALSE(form->isVisible()) << form->objectName().toStdString();
}

TEST_F(ProgramTest, WindowsDropTheirProjectWhenItIsFreed)
{
    CreateApplicationForms();
    FormMain->FrmEditor->SetProject(std::make_unique<TVLProject>());
    TVLProject* project = FormMain->FrmEditor->Project;
    // All three forms hold a raw pointer to the first project.
    FormExport->Project = project;
    FormReplace->Project = project;
    FormCreatePackage->Project = project;
    // Replacing the project frees the first one, and each form's pointer must have been set to
    // null rather than left dangling.
    FormMain->FrmEditor->SetProject(std::make_unique<TVLProject>());
    EXPECT_EQ(FormExport->Project, nullptr);
    EXPECT_EQ(FormReplace->Project, nullptr);
    EXPECT_EQ(FormCreatePackage->Project, nullptr);
}

// Reads the sample file from the source tree, so the counts below are tied to that file's
// contents.
TEST(SampleProject, LoadsWhole)
{
    TVLProject project;
    ASSERT_TRUE(project.LoadFromFile(std::string(VELKAST_SOURCE_DIR) + "/sample/program/projects/hillroad.vlp"));
    EXPECT_EQ(project.ProjectName, "Hill Road line");
    EXPECT_EQ(project.Points.Count(), 8);
    EXPECT_EQ(project.Connections.Count(), 7);
    EXPECT_EQ(project.DroppedLines, 0);
    ASSERT_EQ(project.RouteDefinitions.Count(), 1);
    EXPECT_EQ(project.RouteDefinitions[0]->Count(), 6);
    EXPECT_EQ(project.StationCount(), 2);
    EXPECT_EQ(project.FreeObjects.Count(), 2);
    // Both ends of each connection must be set, i.e. every connection found the points it names.
    for (TVLConnection* c : project.Connections) {
        EXPECT_NE(c->StartPoint, nullptr);
        EXPECT_NE(c->EndPoint, nullptr);
    }
}
