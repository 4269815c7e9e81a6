/*
 * Shows a three-by-three timetable grid. Its first row holds the column captions, which can be
 * neither edited nor selected, and its second row starts with midnight as both arrival and
 * departure. The captions come from three hidden labels, and the time text comes from the locale's
 * long time format. Choosing a cell in the arrival or departure column shows one of two hidden
 * spin boxes and moves it beside that cell's row, in a column the layout keeps free to the right
 * of the grid. A press on the dialog itself hides both spin boxes.
 */
#include "editor/formtimetable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

TFormTimetable* FormTimetable = nullptr;

namespace {

// Takes the column before the row, the reverse of QTableWidget's order. The item is made on first
// use, and any cell in row 0 is made neither editable nor selectable.
void SetCell(QTableWidget* grid, int col, int row, const QString& text)
{
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    item->setText(text);
    if (row == 0)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable & ~Qt::ItemIsSelectable);
}

} // namespace

TFormTimetable::TFormTimetable(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormTimetable");
    setWindowTitle("Velkast - Timetable");

    StringGrid1 = new QTableWidget(3, 3, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Row 0 gets its items now, so it is read-only before FormShow writes the captions.
    for (int col = 0; col < 3; ++col)
        SetCell(StringGrid1, col, 0, QString());

    // The up-down controls float over the window beside the grid's rows.
    UpDown1 = new QSpinBox(this);
    UpDown1->setObjectName("UpDown1");
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->hide();
    UpDown2 = new QSpinBox(this);
    UpDown2->setObjectName("UpDown2");
    UpDown2->hide();

    bCalculate = new QPushButton("calculate", this);
    bCalculate->setObjectName("bCalculate");
    bCalculate->setAutoDefault(false);
    bSetStartTime = new QPushButton("set start time...", this);
    bSetStartTime->setObjectName("bSetStartTime");
    bSetStartTime->setAutoDefault(false);

    // These labels are never shown; they only carry the captions that FormShow copies into row 0.
    auto title = [this](const char* name, const char* text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->hide();
        return label;
    };
    lStation = title("lStation", "Station");
    lArrival = title("lArrival", "Arrival");
    lDeparture = title("lDeparture", "Departure");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bCalculate);
    buttons->addWidget(bSetStartTime);
    buttons->addStretch();
    // The up-down controls stand beside the grid, in a column kept free
    // for them, whole whatever the window's width.
    UpDown1->adjustSize();
    UpDown2->adjustSize();
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(StringGrid1, 1);
    // Space as wide as the wider spin box, so a box moved there does not overlap the grid.
    gridRow->addSpacing(std::max(UpDown1->width(), UpDown2->width()));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gridRow, 1);
    layout->addLayout(buttons);
    resize(420, 260);

    // Qt passes the row first, then the column; both lambdas swap them for StringGrid1SelectCell.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { StringGrid1SelectCell(col, row); });
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int col) { StringGrid1SelectCell(col, row); });
}

QString TFormTimetable::Cell(int col, int row) const
{
    const QTableWidgetItem* item = StringGrid1->item(row, col);
    return item ? item->text() : QString();
}

void TFormTimetable::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormTimetable::FormShow()
{
    SetCell(StringGrid1, 0, 0, lStation->text());
    SetCell(StringGrid1, 1, 0, lArrival->text());
    SetCell(StringGrid1, 2, 0, lDeparture->text());
    // The locale's long time form without its time zone: a timetable's
    // times are the route's own.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removes a run of t characters, with optional parentheses and the whitespace before it. For
    // example, "HH:mm:ss t" becomes "HH:mm:ss", so midnight reads "00:00:00".
    format.remove(QRegularExpression("\\s*\\(?t+\\)?"));
    const QString midnight = QTime(0, 0, 0).toString(format.trimmed());
    SetCell(StringGrid1, 1, 1, midnight);
    SetCell(StringGrid1, 2, 1, midnight);
}

void TFormTimetable::StringGrid1SelectCell(int col, int row)
{
    // A cell in column 0 changes neither spin box's visibility.
    if (col == 1) {
        UpDown1->show();
        UpDown2->hide();
    } else if (col == 2) {
        UpDown1->hide();
        UpDown2->show();
    }
    // Only rows 1 and 2 move the boxes. The caption row, and the -1 given when the current cell is
    // cleared, leave them where they are.
    if (row < 1 || row > 2)
        return;
    // Beside the row of the cell, right of the grid.
    const int left = StringGrid1->geometry().right() + 1 + layout()->spacing();
    // The grid's top, plus its frame, plus the row's offset in the viewport puts the box level
    // with the row, even after scrolling.
    const int top = StringGrid1->geometry().top() + StringGrid1->frameWidth() + StringGrid1->rowViewportPosition(row);
    UpDown1->move(left, top);
    UpDown2->move(left, top);
}

void TFormTimetable::FormClick()
{
    UpDown1->hide();
    UpDown2->hide();
}

// Only presses that reach the dialog itself, not those the grid takes, hide the spin boxes.
void TFormTimetable::mousePressEvent(QMouseEvent* event)
{
    FormClick();
    QDialog::mousePressEvent(event);
}
