/*
 * Checks the dialog layer's answers with and without a responder. With none installed, each prompt
 * returns a default or a refusal at once and leaves its in/out arguments untouched. With a
 * TScopedDialogResponder in place, every request reaches the callback as a TDialogRequest, and the
 * callback's TDialogAnswer becomes the result. Responders nest, and leaving a scope brings back
 * the previous one. The file-dialog components, the folder prompt and the filter converter go
 * through the same responder, and the last test uses a real temporary folder so the save prompt's
 * replace question can be seen.
 */
#include "platform/gui/dialogs.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <unistd.h>

TEST(Dialogs, DefaultAnswerIsTheSafeButton)
{
    // The default is the least committal button in the set: Cancel over Yes and No, No over Yes,
    // Abort for an Abort/Retry pair. A set holding only Yes gets mrNone, not a forced Yes.
    EXPECT_EQ(DefaultMessageAnswer(mbYesNoCancel), mrCancel);
    EXPECT_EQ(DefaultMessageAnswer(mbYesNo), mrNo);
    EXPECT_EQ(DefaultMessageAnswer(mbOK), mrOk);
    EXPECT_EQ(DefaultMessageAnswer(mbAbort | mbRetry), mrAbort);
    EXPECT_EQ(DefaultMessageAnswer(mbYes), mrNone);
}

TEST(Dialogs, WithoutResponderNothingBlocksOffscreen)
{
    // These are preconditions: the rest of the test only means something when no responder is
    // installed and dialogs cannot show, so each call below must return without blocking.
    ASSERT_FALSE(HasDialogResponder());
    ASSERT_FALSE(CanShowDialogs());
    // With no responder, MessageDlg gives the default from the previous test, No for a Yes/No set.
    EXPECT_EQ(MessageDlg("Save?", mtConfirmation, mbYesNo), mrNo);
    ShowMessage("plain");
    TFileDialogParams p;
    p.FileName = "keep.vlp";
    // A refused prompt must leave the caller's FileName, and below the folder, exactly as they
    // were.
    EXPECT_FALSE(PromptForOpenFile(p));
    EXPECT_FALSE(PromptForSaveFile(p));
    EXPECT_EQ(p.FileName, "keep.vlp");
    std::string folder = "/start";
    EXPECT_FALSE(SelectFolder(folder, "BVE"));
    EXPECT_EQ(folder, "/start");
    QDialog window;
    // ShowModal reports Cancel for a real window and for null alike, without running an event
    // loop.
    EXPECT_EQ(ShowModal(&window), mrCancel);
    EXPECT_EQ(ShowModal(nullptr), mrCancel);
    EXPECT_FALSE(ShellOpen("/bin/true"));
}

TEST(Dialogs, ResponderSeesEveryRequestAndScopesRestore)
{
    std::vector<TDialogRequest> seen;
    {
        // The outer responder records each request and answers Yes. The inner one below shadows it
        // and records nothing, so seen ends with two entries.
        TScopedDialogResponder outer([&](const TDialogRequest& r) {
            seen.push_back(r);
            TDialogAnswer a;
            a.Result = mrYes;
            return a;
        });
        // The text, CR LF included, and the caption reach the responder unchanged.
        EXPECT_EQ(MessageDlg("Line 1\r\nLine 2", mtWarning, mbYesNo, "Caption"), mrYes);
        {
            TScopedDialogResponder inner([](const TDialogRequest&) { return TDialogAnswer{mrIgnore, ""}; });
            EXPECT_EQ(MessageDlg("x", mtError, mbAbort | mbRetry | mbIgnore), mrIgnore);
        }
        // Once the inner scope ends, the outer responder answers again, Yes even for an OK-only
        // box.
        EXPECT_EQ(MessageDlg("again", mtInformation, mbOK), mrYes);
    }
    EXPECT_FALSE(HasDialogResponder());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(seen[0].Text, "Line 1\r\nLine 2");
    EXPECT_EQ(seen[0].Caption, "Caption");
    EXPECT_EQ(seen[0].MsgType, mtWarning);
    EXPECT_EQ(seen[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(seen[1].Text, "again");
}

TEST(Dialogs, FileDialogsAndComponents)
{
    std::vector<TDialogRequest> seen;
    TScopedDialogResponder r([&](const TDialogRequest& req) {
        seen.push_back(req);
        if (req.Kind == TDialogKind::SaveFile)
            return TDialogAnswer{mrOk, "/work/out/route.vlp"};
        if (req.Kind == TDialogKind::OpenFile)
            return TDialogAnswer{mrOk, ""}; // OK without a file counts as cancel
        return TDialogAnswer{};
    });
    TOpenDialog open(nullptr, "OpenDialog1");
    open.Title = "Open project";
    open.Filter = "Velkast Projects|*.vlp";
    open.FileName = "old.vlp";
    // The open answer is OK with an empty name, which counts as cancel, so Execute is false and
    // FileName keeps its preset.
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "old.vlp");
    TSaveDialog save(nullptr, "SaveDialog1");
    save.Title = "Save project as...";
    save.InitialDir = "/work";
    save.DefaultExt = "vlp";
    // The save answer carries a path, so Execute succeeds and copies it into FileName.
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/work/out/route.vlp");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, TDialogKind::OpenFile);
    EXPECT_EQ(seen[0].Title, "Open project");
    EXPECT_EQ(seen[0].Filter, "Velkast Projects|*.vlp");
    EXPECT_EQ(seen[0].FileName, "old.vlp");
    EXPECT_EQ(seen[1].Kind, TDialogKind::SaveFile);
    EXPECT_EQ(seen[1].InitialDir, "/work");
    EXPECT_EQ(seen[1].DefaultExt, "vlp");
    // The second constructor argument becomes the Qt object name.
    EXPECT_EQ(open.objectName(), "OpenDialog1");
}

TEST(Dialogs, FolderChoiceNeverGivesAnEmptyFolder)
{
    std::string answer;
    TScopedDialogResponder r([&](const TDialogRequest& req) {
        // Only the folder prompt may reach this responder. The answer is captured by reference, so
        // each case below sets it before the call.
        EXPECT_EQ(req.Kind, TDialogKind::SelectFolder);
        return TDialogAnswer{mrOk, answer};
    });
    std::string folder = "/preset";
    answer = "";
    // An OK answer with an empty folder is refused, and folder keeps its preset.
    EXPECT_FALSE(SelectFolder(folder, "Choose"));
    EXPECT_EQ(folder, "/preset");
    answer = "/games/bve/";
    EXPECT_TRUE(SelectFolder(folder, "Choose", "Please select your BVE Directory:"));
    // The trailing separator is dropped, so "/games/bve/" becomes "/games/bve". The root "/" is
    // kept whole, because stripping it would leave an empty folder.
    EXPECT_EQ(folder, "/games/bve");
    answer = "/";
    EXPECT_TRUE(SelectFolder(folder, "Choose"));
    EXPECT_EQ(folder, "/");
}

TEST(Dialogs, FilterConversion)
{
    // Each description|pattern pair becomes "description (patterns)", semicolons between patterns
    // become spaces, and pairs are joined with ";;". A description that already has a
    // parenthesised list gets the real patterns in its place, as the third case shows.
    EXPECT_EQ(DialogFilterToQt("Velkast Projects|*.vlp"), "Velkast Projects (*.vlp)");
    EXPECT_EQ(DialogFilterToQt("Pictures|*.bmp;*.jpg|All files|*.*"), "Pictures (*.bmp *.jpg);;All files (*.*)");
    EXPECT_EQ(DialogFilterToQt("Objects (*.b3d)|*.b3d;*.csv"), "Objects (*.b3d *.csv)");
    EXPECT_EQ(DialogFilterToQt(""), "");
}

// The save dialog's default extension is added before the replace question,
// so a name typed without it is asked about like one typed with it.
TEST(Dialogs, SaveDialogAsksAboutTheNameWithItsExtension)
{
    // The process id in the folder name keeps parallel test runs from sharing the file.
    const auto dir = std::filesystem::temp_directory_path() / ("vl_savedlg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // old.vlp is the only existing file, so it is the only name the replace question can be about.
    std::ofstream(dir / "old.vlp") << "x";
    // Typed, answer, chosen name ("" for none), questions asked. "old.vlp"
    // typed in full is asked about by the dialog itself.
    for (auto [typed, answer, chosen, asked] : std::vector<std::tuple<std::string, int, std::string, int>>{
             {"old", mrNo, "", 1}, {"old", mrYes, "old.vlp", 1}, {"new", mrNo, "new.vlp", 0},
             {"old.vlp", mrNo, "old.vlp", 0}, {"old.txt", mrNo, "old.txt", 0}}) {
        int questions = 0;
        TScopedDialogResponder r([&](const TDialogRequest& req) {
            // Any request other than a message box is the save prompt itself, answered with the
            // typed name inside the temp folder.
            if (req.Kind != TDialogKind::MessageBox)
                return TDialogAnswer{mrOk, (dir / typed).string()};
            ++questions;
            EXPECT_EQ(req.Text, "old.vlp already exists.\r\nDo you want to replace it?");
            EXPECT_EQ(req.DefaultButton, mbNo); // Enter keeps the file
            return TDialogAnswer{answer, {}};
        });
        // The aggregate gives the title, the filter, the starting folder and, last, the extension
        // "vlp" that the prompt adds to a typed name that lacks one.
        TFileDialogParams params{"Save project as...", "Velkast Projects|*.vlp", dir.string(), {}, "vlp"};
        // Trace: "old" becomes old.vlp, which exists, so one question is asked; No makes the call
        // false, Yes makes it true with old.vlp. "new" becomes new.vlp with no question. "old.txt"
        // already has an extension, so none is added and there is nothing to ask about.
        EXPECT_EQ(PromptForSaveFile(params), !chosen.empty()) << typed;
        EXPECT_EQ(questions, asked) << typed;
        // When nothing is chosen, FileName is compared with itself, so only accepted rows check
        // the path.
        EXPECT_EQ(params.FileName, chosen.empty() ? params.FileName : (dir / chosen).string());
    }
    std::filesystem::remove_all(dir);
}
