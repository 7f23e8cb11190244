/*
 * Builds a modeless find box, or find and replace box, whose edits start with the texts given. Its
 * buttons emit command with FIND_NEXT, REPLACE or REPLACE_ALL; the owner reads the texts through
 * the getters and does the search. Cancel, Escape or closing the window emit closing at most once,
 * guarded by m_closed, and reject schedules the box's own deletion.
 */
#include "FindReplaceDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FindReplaceDlg::FindReplaceDlg(bool withReplace, const QString& findText, const QString& replaceText, QWidget* owner)
    : QDialog(owner), m_withReplace(withReplace) {
    // The box is named by its form, d1540 for find only and d1541 for find and replace; each
    // control is named "c" plus its number.
    setObjectName(withReplace ? QStringLiteral("d1541") : QStringLiteral("d1540"));
    setWindowTitle(withReplace ? QString::fromUtf8("Remplacer") : QString::fromUtf8("Rechercher"));
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel(QString::fromUtf8("&Rechercher :"), this);
    m_find = new QLineEdit(findText, this);
    m_find->setObjectName(QStringLiteral("c1152"));
    findLabel->setBuddy(m_find);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    if (withReplace) {
        auto* replaceLabel = new QLabel(QString::fromUtf8("R&emplacer par :"), this);
        m_replace = new QLineEdit(replaceText, this);
        m_replace->setObjectName(QStringLiteral("c1153"));
        replaceLabel->setBuddy(m_replace);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(m_replace, 1, 1);
    }
    auto* buttons = new QVBoxLayout();
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QStringLiteral("c%1").arg(id));
        // No button takes Enter on its own; Next is made the default below, so Enter in an edit
        // means Find Next.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    QPushButton* next = addButton(FIND_NEXT, "&Suivant");
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { emit command(FIND_NEXT); });
    if (withReplace) {
        connect(addButton(REPLACE, "&Remplacer"), &QPushButton::clicked, this, [this] { emit command(REPLACE); });
        connect(addButton(REPLACE_ALL, "Remplacer &tout"), &QPushButton::clicked, this,
                [this] { emit command(REPLACE_ALL); });
    }
    // Cancel is named c2 and goes through reject, which closes and deletes the box.
    connect(addButton(2, "Annuler"), &QPushButton::clicked, this, &FindReplaceDlg::reject);
    buttons->addStretch(1);
    // The button column spans the edit rows plus one: three rows in the replace form, two in the
    // find form.
    grid->addLayout(buttons, 0, 2, withReplace ? 3 : 2, 1);
}

FindReplaceDlg::~FindReplaceDlg() = default;

QString FindReplaceDlg::GetFindString() const { return m_find->text(); }

// The find form has no replace edit and gives an empty text.
QString FindReplaceDlg::GetReplaceString() const { return m_replace ? m_replace->text() : QString(); }

void FindReplaceDlg::closeEvent(QCloseEvent* event) {
    // The flag keeps closing to one emission when both closeEvent and reject run for the same
    // close.
    if (!m_closed) {
        m_closed = true;
        emit closing();
    }
    QDialog::closeEvent(event);
}

void FindReplaceDlg::reject() {
    if (!m_closed) {
        m_closed = true;
        emit closing();
    }
    QDialog::reject();
    // The box is deleted once control is back in the event loop, so an owner must drop its pointer
    // on closing.
    deleteLater();
}
