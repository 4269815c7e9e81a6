/*
 * Runs the installation behind a small progress window. The constructor builds the window and
 * starts a timer, and the timer's first tick runs the whole copy with TRouteCopy: Prepare, then
 * Install for each file, then Commit or RollBack. While FCopying is set, Cancel and closeEvent
 * only set FCancelled, which the loop checks before each next file. FClosing stops the copy from
 * starting once the program is ending and keeps CloseProgram from running twice. On success and on
 * failure the unpack folder is removed and the event loop is ended.
 */
#include "installer/kalmiroinstall.h"

#include "installer/kalmirocopy.h"
#include "installer/kalmiropackage.h"
#include "installer/testresponder.h"

#include "platform/codepage.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"
#include "platform/textlines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TKalmiro_Install::TKalmiro_Install(QWidget* parent) : QDialog(parent)
{
    setObjectName("Kalmiro_Install");
    setWindowTitle("Kalmiro");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    BvePath = new QLineEdit(this);
    BvePath->setObjectName("BvePath");
    BvePath->setReadOnly(true);
    ShowInstallRoute = new QFrame(this);
    ShowInstallRoute->setObjectName("ShowInstallRoute");
    ShowInstallRoute->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(ShowInstallRoute);
    ShowInstallRouteLabel = new QLabel("Installing route, please wait....", ShowInstallRoute);
    ShowInstallRouteLabel->setObjectName("ShowInstallRouteLabel");
    lStatus = new QLabel(ShowInstallRoute);
    lStatus->setObjectName("lStatus");
    ShowProgress = new QProgressBar(ShowInstallRoute);
    ShowProgress->setObjectName("ShowProgress");
    panel->addWidget(ShowInstallRouteLabel);
    panel->addWidget(lStatus);
    panel->addWidget(ShowProgress);
    layout->addWidget(BvePath);
    layout->addWidget(ShowInstallRoute);
    resize(420, 140);

    Timer1.setObjectName("Timer1");
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TKalmiro_Install::Timer1Timer);
    // The copy runs on the first tick, a second from now, from inside the event loop, after the
    // caller has shown the window.
    Timer1.start();
}

void TKalmiro_Install::SetBvePath(const std::string& folder) { BvePath->setText(QString::fromStdString(folder)); }

void TKalmiro_Install::Timer1Timer()
{
    // Stopped first: the copy below runs events itself, and a second tick must not start a second
    // copy into the same folder.
    Timer1.stop();
    if (FClosing)
        return;
    TRouteCopy copy(InstallSourceDir, BvePath->text().toStdString());
    std::string failure;
    FCopying = true;
    try {
        copy.Prepare();
        lStatus->setText(QString::fromStdString(copy.Recovered()));
        if (copy.Count() == 0)
            failure = "The package holds no files to install.";
        else
            ShowProgress->setMaximum(int(copy.Count()) - 1);
        QElapsedTimer shown;
        shown.start();
        // A cancel is seen here, before the next file, so the file being installed is always
        // finished first.
        for (std::size_t i = 0; i < copy.Count() && !FCancelled && failure.empty(); ++i) {
            copy.Install(i);
            // The window follows about 30 times a second; drawing it after
            // every small file would cost more than the files.
            if (shown.elapsed() >= 30 || i + 1 == copy.Count()) {
                ShowProgress->setValue(int(i));
                lStatus->setText(QString::fromStdString(AnsiToUtf8(copy.Line(i))));
                // A cancel or a close can reach the window only here; both just set FCancelled,
                // and this loop does the rest.
                QApplication::processEvents();
                shown.restart();
            }
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    FCopying = false;
    // The closing message belongs to this window, which stays on top: made
    // for another window it would open behind this one.
    raise();
    QApplication::setActiveWindow(this);
    // What was taken back of an earlier installation is told first.
    const std::string earlier = copy.Recovered().empty() ? std::string() : Utf8ToAnsi(copy.Recovered()) + "\r\n";
    if (!failure.empty() || FCancelled) {
        TestResponderLog(std::string(FCancelled ? "Cancelled" : "Failure") + "|" + failure + "|");
        // RollBack runs even when Prepare raised, so that what this installation changed is taken
        // back and the folder's lock is freed.
        const bool rolledBack = copy.RollBack();
        std::string text = earlier + (FCancelled ? std::string("The installation was cancelled.")
                                      : "Problems during the installation of the route. The program won`t continue. "
                                        "Error message: " +
                                            Utf8ToAnsi(failure));
        text += rolledBack ? "\r\nThe route was not installed."
                           : "\r\nThe route was not installed; some of the files it had changed could not be put "
                             "back as they were:";
        if (!copy.RolledBack().empty())
            text += " " + Utf8ToAnsi(copy.RolledBack());
        // Ended from outside (a signal), the program waits for nobody.
        if (FSignalled) {
            std::string lines = AnsiToUtf8(text);
            lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
            std::fprintf(stderr, "%s\n", lines.c_str());
        } else {
            MessageDlg(text, FCancelled ? mtInformation : mtError, mbOK);
        }
        // Removed even when taking back failed; exit(1) tells the caller that the route was not
        // installed.
        RemoveUnpackFolder(InstallSourceDir);
        FClosing = true;
        QApplication::exit(1);
        return;
    }
    // Reached only when every file was installed and no cancel came.
    copy.Commit();
    MessageDlg(earlier + "Route installed sucessfully", mtInformation, mbOK);
    CloseProgram();
}

void TKalmiro_Install::CloseProgram()
{
    if (FClosing)
        return;
    FClosing = true;
    Timer1.stop();
    if (!RemoveUnpackFolder(InstallSourceDir)) {
        MessageDlg("Problems during the deletion of some temporary files. The program won`t continue.", mtError,
                   mbOK);
        QApplication::exit(1);
        return;
    }
    QApplication::quit();
}

void TKalmiro_Install::Cancel(bool Signalled)
{
    // During the copy, closing is left to the loop, which rolls back and ends the program itself.
    if (FCopying) {
        FCancelled = true;
        FSignalled = FSignalled || Signalled;
    } else {
        close();
    }
}

// Escape and the window's close button both end up here as a cancel, not a signal, so the player
// is told by a message.
void TKalmiro_Install::reject() { Cancel(); }

void TKalmiro_Install::closeEvent(QCloseEvent* event)
{
    // The copy loop ends the program itself once it has stopped.
    if (FCopying) {
        FCancelled = true;
        event->ignore();
        return;
    }
    CloseProgram();
    event->accept();
    // Only after CloseProgram has stopped the timer, so no tick can reach a deleted window.
    deleteLater();
}

// True when there is nothing of ours to remove. remove_all reports through ec instead of raising,
// so a folder that was only partly removed gives false.
bool RemoveUnpackFolder(const std::string& folder)
{
    // Only a folder the first phase made for itself is ours to remove; the
    // running program lies in it, which Linux allows to be deleted.
    if (!IsPrivateUnpackFolder(folder))
        return true;
    std::error_code ec;
    fs::remove_all(ExcludeTrailingPathDelimiter(folder), ec);
    return !ec;
}
