/*
 * Builds the OK and Cancel row. MakeOkCancelRow creates both buttons through Button, decides which
 * one may become default, lays them out after a stretch and connects them to the dialog's accept
 * and reject.
 */
#include "OkCancelRow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "LibResourceString.h"
#include "TextCodec.h"

namespace {

// The button's text is read from the language file by its key and decoded for display. Its object
// name is "c" plus the id, so OK is named c1.
QPushButton* Button(QDialog* dialog, const char* textKey, int id) {
    const std::string text = LibResourceString::GetInstance()->GetString(textKey);
    auto* button = new QPushButton(QString::fromStdString(platform::DecodeForDisplay(text)), dialog);
    button->setObjectName(QStringLiteral("c%1").arg(id));
    return button;
}

}  // namespace

OkCancelRow MakeOkCancelRow(QDialog* dialog, bool okIsDefault) {
    OkCancelRow row{new QHBoxLayout, Button(dialog, "IDS_BUTTONOK", 1), Button(dialog, "IDS_BUTTONCANCEL", 2)};
    if (okIsDefault)
        row.ok->setDefault(true);
    else
        row.ok->setAutoDefault(false);
    row.cancel->setAutoDefault(false);
    row.layout->addStretch(1);
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.cancel);
    // Through the virtual slot: a dialog's own accept() checks and reads first.
    QObject::connect(row.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(row.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
