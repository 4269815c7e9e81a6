/*
 * Lets the user pick a background picture for the minimap and give its scale, showing the picture
 * in a scrolling preview. Each showing records the file name in the edit and loads its preview.
 * Browse loads a chosen file and takes its name only if it could be read, and OK checks the scale
 * and the name before accepting.
 */
#include "editor/formbgmap.h"

#include "editor/mappicture.h"
#include "editor/msginisupp.h"
#include "editor/numberfields.h"
#include "editor/vclwidgets.h"
#include "platform/gui/dialogs.h"
#include "platform/paths.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TFormBGMap* FormBGMap = nullptr;

TFormBGMap::TFormBGMap(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormBGMap");
    setWindowTitle("Background Image for Minimap");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setModal(true);
    setMinimumSize(300, 300);

    Label1 = Named(new QLabel("Scale: 100 Pixel are ", this), "Label1");
    EdScale = Named(new QLineEdit(this), "EdScale");
    EdScale->setFixedWidth(70);
    Label2 = Named(new QLabel("meters", this), "Label2");
    edfilename = Named(new QLineEdit(this), "edfilename");
    Button1 = Named(new QPushButton("Browse...", this), "Button1");
    Button1->setAutoDefault(false);
    ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
    // The scroll area takes the picture as its content, so it is given no parent of its own here.
    Image1 = Named(new TMapPicture, "Image1");
    ScrollBox1->setWidget(Image1);
    Button2 = Named(new QPushButton("OK", this), "Button2");
    Button2->setDefault(true);
    Button3 = Named(new QPushButton("Cancel", this), "Button3");
    Button3->setAutoDefault(false);
    OpenPictureDialog1 = new TOpenDialog(this, "OpenPictureDialog1");
    OpenPictureDialog1->Title = "Select background image";
    OpenPictureDialog1->Filter = "Pictures|*.jpg;*.jpeg;*.bmp;*.png|All files|*.*";

    auto* scale = new QHBoxLayout;
    scale->addWidget(Label1);
    scale->addWidget(EdScale);
    scale->addWidget(Label2);
    scale->addStretch();
    auto* file = new QHBoxLayout;
    file->addWidget(edfilename, 1);
    file->addWidget(Button1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scale);
    layout->addLayout(file);
    layout->addWidget(ScrollBox1, 1);
    layout->addLayout(buttons);
    resize(420, 420);

    connect(Button1, &QPushButton::clicked, this, &TFormBGMap::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormBGMap::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFormBGMap::Button3Click);
}

void TFormBGMap::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base handler, so the preview is loaded once the dialog is shown; a missing
    // file leaves the previous preview in place.
    FormShow();
}

bool TFormBGMap::FormShow()
{
    // Remembered so that OK lets a name unchanged since showing pass even when its file no longer
    // exists.
    FShownName = QToAnsi(edfilename->text());
    return LoadPreview(FShownName);
}

bool TFormBGMap::LoadPreview(const std::string& name)
{
    // An empty or missing name gives false without touching the current preview.
    if (name.empty() || !FileExists(DiskPath(name)))
        return false;
    const QString file = QString::fromStdString(DiskPath(name));
    // The JPEG decoder's one-eighth output: only an eighth of the picture is
    // ever decoded.
    return Image1->Open(file, QImageReader(file).format() == "jpeg" ? 8 : 1);
}

void TFormBGMap::Button1Click()
{
    // The file dialog opens on the file currently named, converted to its disk path.
    OpenPictureDialog1->FileName = DiskPath(QToAnsi(edfilename->text()));
    if (!OpenPictureDialog1->Execute())
        return;
    const auto path = ModelName(OpenPictureDialog1->FileName);
    if (!path) {
        MessageDlg(GetMessageText("tmain_name_not_ansi"), mtWarning, mbOK);
        return;
    }
    // The preview is loaded before the edit changes, so a picture that cannot be read leaves the
    // old name in the edit.
    if (!LoadPreview(*path)) {
        MessageDlg(Image1->RefusalMessage("ubgmap_unreadable", *path), mtError, mbOK);
        return;
    }
    edfilename->setText(AnsiToQ(*path));
}

void TFormBGMap::Button2Click()
{
    // 0 or less would put every track at the origin or off the picture.
    int scale = 0;
    // A scale outside 1 to 1000000 stops OK and leaves the dialog open.
    if (!ReadWholeEdit(EdScale, "Label1", 1, 1000000, scale))
        return;
    // A name typed by hand is checked as a chosen one is.
    const std::string name = QToAnsi(edfilename->text());
    // A name typed as "map.png" that differs from the name shown and has no file is refused with
    // the name appended to the message; an empty name passes.
    const bool missing = !name.empty() && name != FShownName && !FileExists(DiskPath(name));
    if (missing) {
        MessageDlg(GetMessageText("ubgmap_unreadable") + name, mtError, mbOK);
        return;
    }
    // Loads the named file only when the preview shows another file, so a name already previewed
    // is not decoded again.
    if (Image1->File() != QString::fromStdString(DiskPath(name)) && FileExists(DiskPath(name)) &&
        !LoadPreview(name)) {
        MessageDlg(Image1->RefusalMessage("ubgmap_unreadable", name), mtError, mbOK);
        return;
    }
    accept();
}

void TFormBGMap::Button3Click()
{
    reject();
}
