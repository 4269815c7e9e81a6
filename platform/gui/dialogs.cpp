/*
 * Routes every modal question through Answered: an installed responder answers first; without one
 * and without a screen a default answer is logged; otherwise a real Qt dialog is shown. Message
 * text, captions and filters come in as ANSI and pass through FromAnsi, while paths cross between
 * std::string and QString with FromNative and ToNative. Save dialogs, answered or shown, end in
 * FinalSaveName, which may append the default extension and asks ConfirmReplace. Message boxes
 * insert zero-width break points and strip them from the clipboard while open, and questions are
 * kept on top while any stay-on-top tool window is visible.
 */
#include "platform/gui/dialogs.h"

#include "platform/codepage.h"
#include "platform/paths.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

// A function-local static, built on first use and shared by SetDialogResponder, HasDialogResponder
// and Answered.
TDialogResponder& Responder()
{
    static TDialogResponder responder;
    return responder;
}

QString FromAnsi(const std::string& ansi)
{
    std::string text;
    text.reserve(ansi.size());
    // Only a CR directly followed by LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR is
    // kept.
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        if (ansi[i] == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n')
            continue; // CR LF shows as one line break
        text += ansi[i];
    }
    return QString::fromStdString(AnsiToUtf8(text));
}

// decodeName and encodeName use Qt's local file name encoding, so ToNative(FromNative(p)) gives
// back the bytes p held.
QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

// May be null when no window of the application is active; the dialog then opens as a top-level
// window.
QWidget* ParentWindow() { return QApplication::activeWindow(); }

// A question would open behind a tool window that stays on top (the
// stations and route definitions windows), where the user cannot see it:
// while one is shown, the question stays on top as well.
bool StayOnTopWindowShown(const QWidget* except)
{
    // except skips the dialog being shown, so its own stay-on-top flag is not counted.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

// Used only to name the request in the warning; the return after the switch covers values outside
// the enum.
const char* KindName(TDialogKind kind)
{
    switch (kind) {
    case TDialogKind::MessageBox: return "message box";
    case TDialogKind::OpenFile: return "open dialog";
    case TDialogKind::SaveFile: return "save dialog";
    case TDialogKind::SelectFolder: return "folder choice";
    case TDialogKind::ModalWindow: return "modal window";
    case TDialogKind::ShellOpen: return "shell open";
    }
    return "dialog";
}

// Asks the responder; without one and without a screen, reports the request
// and gives the answer of a dialog closed without a choice.
bool Answered(const TDialogRequest& request, TDialogAnswer& answer)
{
    // A responder takes precedence even when a real screen exists, so tests with a display never
    // block either.
    if (Responder()) {
        answer = Responder()(request);
        return true;
    }
    if (CanShowDialogs())
        return false;
    // The default answer is mrCancel with an empty path; a message box instead gets
    // DefaultMessageAnswer, e.g. mbYesNo gives mrNo.
    answer = TDialogAnswer();
    if (request.Kind == TDialogKind::MessageBox)
        answer.Result = DefaultMessageAnswer(request.Buttons);
    // Only the fields of the request's kind are filled, so the concatenation usually shows one of
    // the three.
    qWarning("Unanswered %s without a screen: %s", KindName(request.Kind),
             (request.Text + request.Title + request.File).c_str());
    return true;
}

// A message's long words (paths, mostly) may break after each separator,
// and a very long part without one every 40 characters, so that the box
// wraps its text on a small screen instead of growing beyond it. The
// breaks are zero-width spaces: nothing changes in what is shown.
QString Breakable(const QString& text)
{
    constexpr int longWord = 40;
    constexpr QChar breakHere(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // word guards against a break after a separator that starts a word; part counts toward the
    // 40-character forced break.
    int word = 0; // characters since the last blank
    int part = 0; // characters since the last break
    for (const QChar c : text) {
        out += c;
        if (c.isSpace()) {
            word = part = 0;
            continue;
        }
        ++word;
        ++part;
        // Example: "/a/b" gives no break after the first '/' (word is 1) but one after the second
        // (word is 3); a run of 40 characters with no separator gets a break after its 40th.
        if (word > 1 && (c == '/' || c == '\\' || part >= longWord)) {
            out += breakHere;
            part = 0;
        }
    }
    return out;
}

} // namespace

// Pairs of '|'-separated parts become "description (patterns)". For example, "Projects
// (*.x)|*.vlp;*.bak" becomes "Projects (*.vlp *.bak)", because an existing parenthesis is replaced
// by the real patterns.
QString DialogFilterToQt(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    QStringList entries;
    // i + 1 < size only takes complete pairs; an odd last part is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = FromAnsi(parts[i + 1]);
        patterns.replace(';', ' ');
        QString text = FromAnsi(parts[i]);
        if (!text.contains('('))
            text += " (" + patterns + ")";
        else
            text = text.left(text.indexOf('(')).trimmed() + " (" + patterns + ")";
        entries << text;
    }
    // A filter without any '|', such as "*.txt", is kept as one entry; an empty filter gives an
    // empty string.
    if (parts.size() == 1 && !parts[0].empty())
        entries << FromAnsi(parts[0]);
    return entries.join(";;");
}

namespace {

// The name a save dialog returns is the file that will be written. A name
// without an extension gets the default one; names are found on disk
// without regard to letter case, so "OLD" or "Old.vlp" writes "old.vlp".
// The dialog asked about replacing the name exactly as typed; any other
// existing file the save would replace is asked about here, and its name
// on disk is returned. False when the user keeps the file.
bool FinalSaveName(TFileDialogParams& params)
{
    // Checked before any extension is appended. symlink_status counts a dangling link as existing,
    // and an error counts as not existing.
    const bool typedExists = [&] {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(params.FileName, ec));
    }();
    // With an extension appended, the name differs from what the dialog asked about, so it is
    // asked again. Example: "OLD" becomes "OLD.vlp", ConfirmReplace finds "old.vlp" and asks, and
    // the name becomes "old.vlp". A typed name that exists as typed returns unchanged.
    if (!params.DefaultExt.empty() && ExtractFileExt(ExtractFileName(params.FileName)).empty())
        params.FileName += "." + params.DefaultExt;
    else if (typedExists)
        return true;
    if (!ConfirmReplace(params.FileName, params.Title))
        return false;
    params.FileName = ResolvePathCase(params.FileName);
    return true;
}

bool RunFileDialog(TDialogKind kind, TFileDialogParams& params)
{
    TDialogRequest req;
    req.Kind = kind;
    req.Title = params.Title;
    req.Filter = params.Filter;
    req.InitialDir = params.InitialDir;
    req.FileName = params.FileName;
    req.DefaultExt = params.DefaultExt;
    TDialogAnswer answer;
    if (Answered(req, answer)) {
        // An answered file dialog counts as a choice only with mrOk and a non-empty path.
        if (answer.Result != mrOk || answer.Path.empty())
            return false;
        params.FileName = answer.Path;
        return kind != TDialogKind::SaveFile || FinalSaveName(params);
    }

    QFileDialog dlg(ParentWindow(), FromAnsi(params.Title));
    dlg.setAcceptMode(kind == TDialogKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile lets the open dialog return only a file that exists; AnyFile lets the save
    // dialog take a new name.
    dlg.setFileMode(kind == TDialogKind::SaveFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!params.Filter.empty())
        dlg.setNameFilter(DialogFilterToQt(params.Filter));
    if (!params.DefaultExt.empty())
        dlg.setDefaultSuffix(QString::fromStdString(params.DefaultExt));
    // InitialDir wins. Otherwise the preset file's folder is used, and when that too is empty the
    // dialog keeps its own default.
    std::string dir = params.InitialDir.empty() ? ExtractFilePath(params.FileName) : params.InitialDir;
    if (!dir.empty())
        dlg.setDirectory(FromNative(dir));
    // Only the name part is selected, since the folder was set separately above.
    if (!params.FileName.empty())
        dlg.selectFile(FromNative(ExtractFileName(params.FileName)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    params.FileName = ToNative(dlg.selectedFiles().first());
    return kind != TDialogKind::SaveFile || FinalSaveName(params);
}

} // namespace

TDialogResponder SetDialogResponder(TDialogResponder responder)
{
    // std::exchange stores the new responder and hands back the old one, which
    // TScopedDialogResponder keeps to restore.
    return std::exchange(Responder(), std::move(responder));
}

bool HasDialogResponder() { return static_cast<bool>(Responder()); }

bool CanShowDialogs()
{
    // qobject_cast yields null both without an application object and with a plain
    // QCoreApplication, which cannot show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// The checks run in order of preference: mbYesNoCancel gives mrCancel, mbYesNo mrNo, mbOKCancel
// mrCancel, and mbRetry alone mrNone.
int DefaultMessageAnswer(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbAbort)
        return mrAbort;
    return mrNone;
}

int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
               const std::string& caption, TMsgDlgButtons defaultButton)
{
    TDialogRequest req;
    req.Kind = TDialogKind::MessageBox;
    req.MsgType = kind;
    req.Text = text;
    req.Caption = caption;
    req.Buttons = buttons;
    // Masking drops a default button that the box does not have, so it then matches no button
    // below.
    req.DefaultButton = defaultButton & buttons;
    TDialogAnswer answer;
    if (Answered(req, answer))
        return answer.Result;

    QMessageBox box(ParentWindow());
    QString title = FromAnsi(caption);
    // Each kind supplies a caption only when none was given; mtCustom and any caption still empty
    // fall back to the application name below.
    switch (kind) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        if (title.isEmpty())
            title = "Warning";
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        if (title.isEmpty())
            title = "Error";
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        if (title.isEmpty())
            title = "Information";
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        if (title.isEmpty())
            title = "Confirm";
        break;
    case mtCustom:
        break;
    }
    if (title.isEmpty())
        title = QApplication::applicationName();
    box.setWindowTitle(title);
    box.setText(Breakable(FromAnsi(text)));
    // The box itself is excluded so that its own flag never triggers the check.
    if (StayOnTopWindowShown(&box))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    struct TMap {
        TMsgDlgBtn Btn;
        QMessageBox::StandardButton Qt;
        int Result;
    };
    static const TMap map[] = {
        {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    };
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const auto& m : map) {
        if (!(buttons & m.Btn))
            continue;
        QAbstractButton* b = nullptr;
        // mbAll gets its own "All" button. Its table entry shares the YesToAll standard button
        // with mbYesToAll, and the made pairs map each button pointer back to its own result.
        if (m.Btn == mbAll)
            b = box.addButton("All", QMessageBox::AcceptRole);
        else
            b = box.addButton(m.Qt);
        made.emplace_back(b, m.Result);
        // The default is set only when the button is a QPushButton, as setDefaultButton requires.
        if (m.Btn == req.DefaultButton)
            if (auto* push = qobject_cast<QPushButton*>(b))
                box.setDefaultButton(push);
    }
    // A box with no known button still gets OK, answering mrOk.
    if (made.empty())
        made.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    // What the user copies from the box (selected with the mouse, or the
    // whole box with Ctrl+C) is the text as it is, without the break points.
    const QMetaObject::Connection copies =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            QString copied = clipboard->text(mode);
            if (copied.contains(QChar(0x200B)))
                clipboard->setText(copied.remove(QChar(0x200B)), mode);
        });
    box.exec();
    QObject::disconnect(copies);
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [b, result] : made)
        if (b == clicked)
            return result;
    // When the clicked button is none of those made, for example null, the answer is the one of a
    // box closed without a choice.
    return DefaultMessageAnswer(buttons);
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtCustom, mbOK); }

bool ConfirmReplace(const std::string& path, const std::string& caption)
{
    // The file the write will replace, whatever the letter case typed.
    const std::string existing = ResolvePathCase(path);
    std::error_code ec;
    // An error from exists counts as no file, so the write goes ahead without asking.
    if (!std::filesystem::exists(existing, ec))
        return true;
    // The CR LF becomes one line break in FromAnsi; mbNo as default means Enter keeps the file.
    return MessageDlg(AnsiFileName(ExtractFileName(existing)) + " already exists.\r\nDo you want to replace it?",
                      mtWarning, mbYesNo, caption, mbNo) == mrYes;
}

bool PromptForOpenFile(TFileDialogParams& params) { return RunFileDialog(TDialogKind::OpenFile, params); }

bool PromptForSaveFile(TFileDialogParams& params) { return RunFileDialog(TDialogKind::SaveFile, params); }

bool SelectFolder(std::string& folder, const std::string& title, const std::string& prompt)
{
    TDialogRequest req;
    req.Kind = TDialogKind::SelectFolder;
    req.Title = title;
    req.Prompt = prompt;
    req.FileName = folder;
    req.InitialDir = folder;
    TDialogAnswer answer;
    std::string chosen;
    if (Answered(req, answer)) {
        if (answer.Result != mrOk)
            return false;
        chosen = answer.Path;
    } else {
        QString caption = FromAnsi(title);
        if (!prompt.empty())
            caption += " - " + FromAnsi(prompt);
        QString dir = QFileDialog::getExistingDirectory(ParentWindow(), caption, FromNative(folder),
                                                        QFileDialog::ShowDirsOnly);
        chosen = ToNative(dir);
    }
    // size > 1 keeps the root "/" whole, while "/data/" becomes "/data".
    if (chosen.size() > 1)
        chosen = ExcludeTrailingPathDelimiter(chosen);
    // A cancelled Qt dialog returns an empty string, and a responder's mrOk with an empty path
    // ends here too.
    if (chosen.empty())
        return false;
    folder = chosen;
    return true;
}

int ShowModal(QDialog* window)
{
    // A null window returns mrCancel before any responder sees a request.
    if (!window)
        return mrCancel;
    TDialogRequest req;
    req.Kind = TDialogKind::ModalWindow;
    req.Window = window;
    req.Title = window->windowTitle().toStdString();
    TDialogAnswer answer;
    if (Answered(req, answer))
        return answer.Result;
    // The flag is changed only on a window not yet shown, since changing window flags hides a
    // visible widget. It is cleared again after exec so the window does not stay on top later.
    const bool raise = !window->isVisible() && !(window->windowFlags() & Qt::WindowStaysOnTopHint) &&
                       StayOnTopWindowShown(window);
    if (raise)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int result = window->exec();
    if (raise)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return result;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, bool masked)
{
    QDialog dlg(ParentWindow());
    // The object names "InputQuery", "Prompt" and "Edit" let a responder find the window and its
    // field when it drives the dialog.
    dlg.setObjectName("InputQuery");
    dlg.setWindowTitle(FromAnsi(caption));
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(FromAnsi(prompt), &dlg);
    label->setObjectName("Prompt");
    auto* edit = new QLineEdit(FromAnsi(value), &dlg);
    edit->setObjectName("Edit");
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    // All widgets are children of the stack-allocated dialog, so they are destroyed with it after
    // the edit's text has been read.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dlg.resize(360, dlg.sizeHint().height());
    // Going through ShowModal means a responder or a screenless run handles the dialog like any
    // modal window.
    if (ShowModal(&dlg) != mrOk)
        return false;
    value = Utf8ToAnsi(edit->text().toStdString());
    return true;
}

bool ShellOpen(const std::string& file, const std::string& parameters, const std::string& directory)
{
    TDialogRequest req;
    req.Kind = TDialogKind::ShellOpen;
    req.File = file;
    req.Parameters = parameters;
    req.Directory = directory;
    TDialogAnswer answer;
    if (Answered(req, answer))
        return answer.Result == mrOk;

    QString target = FromNative(file);
    // Web and mail addresses go to the desktop without being checked as files.
    if (target.startsWith("http://") || target.startsWith("https://") || target.startsWith("mailto:"))
        return QDesktopServices::openUrl(QUrl(target));
    QFileInfo info(target);
    // Executable files are started detached rather than opened with an associated application,
    // with the parameters split like a command line and run in the given directory.
    if (info.isFile() && info.isExecutable()) {
        QStringList args = QProcess::splitCommand(FromNative(parameters));
        return QProcess::startDetached(target, args, FromNative(directory));
    }
    // A path that names nothing fails here instead of being handed to the desktop.
    if (!info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

TOpenDialog::TOpenDialog(QObject* owner, const char* name) : QObject(owner)
{
    // Without a name the objectName stays empty.
    if (name)
        setObjectName(name);
}

bool TOpenDialog::Execute()
{
    // The fields are copied so that Cancel leaves FileName at its preset; only a choice overwrites
    // it.
    TFileDialogParams p{Title, Filter, InitialDir, FileName, DefaultExt};
    if (!PromptForOpenFile(p))
        return false;
    FileName = p.FileName;
    return true;
}

bool TSaveDialog::Execute()
{
    // A chosen name here already carries the default extension and has passed the replace question
    // in FinalSaveName.
    TFileDialogParams p{Title, Filter, InitialDir, FileName, DefaultExt};
    if (!PromptForSaveFile(p))
        return false;
    FileName = p.FileName;
    return true;
}
