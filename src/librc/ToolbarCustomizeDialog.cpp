/*
 * Provides a non-modal dialog, deleted on close, that edits the frame's toolbars through
 * FrameToolbars on three tabs. The Commandes tab holds menu categories, their commands, a target
 * toolbar with its buttons, and user images. The Barres d'outils tab holds toolbars with
 * visibility check boxes, new, rename, delete and reset buttons, and a text-label switch. The
 * Options tab holds menu shadows and animation. Each list item carries an id in Qt::UserRole: a
 * category index or -1, a command id, a toolbar id, or an image index or -1. Changes go to
 * FrameToolbars, and its changed signal makes the dialog rebuild the target, button and toolbar
 * lists. m_refreshing and signal blockers keep these rebuilds from being taken as user edits.
 */
#include "ToolbarCustomizeDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "FrameToolbars.h"
#include "LanguageText.h"
#include "UserImages.h"

// Object names: "pages"; Commandes: "categories", "commands", "target",
// "images", "buttons", "add", "remove"; Barres d'outils: "toolbars",
// "toolbarName", "newToolbar", "renameToolbar", "deleteToolbar",
// "resetToolbar", "textLabels"; Options: "menuShadows", "menuAnimation" (with
// its label "menuAnimationLabel");
// "close".

namespace {

// UserRole value of the final "all commands" category; group indices start at 0, so it never
// clashes with them.
constexpr int kAllCommands = -1;
// UserRole value of the own-image entry; real images carry indices 0 to Count()-1.
constexpr int kOwnImage = -1;

// Returns the bar's separators and command actions in order, leaving out the customize action. The
// rows of m_buttons follow this order, and OnRemove relies on that. A null bar gives an empty
// list.
QList<QAction*> ButtonActions(const QToolBar* bar, const QAction* customize) {
    QList<QAction*> buttons;
    if (!bar) return buttons;
    for (QAction* a : bar->actions())
        if (a != customize && (a->isSeparator() || FrameToolbars::CommandId(a))) buttons.push_back(a);
    return buttons;
}

// A button that is not auto-default does not become the dialog's default when it takes focus, so
// Return does not press it.
QPushButton* Button(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ToolbarCustomizeDialog::ToolbarCustomizeDialog(FrameToolbars* toolbars, QWidget* frame)
    : QDialog(frame), m_toolbars(toolbars) {
    setObjectName("customize");
    setWindowTitle(LanguageText("IDS_CUSTOMIZE_TITLE"));
    // The close button therefore destroys the dialog, and every connection made with this as
    // context ends with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // No help button: the frame ships no help for it.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName("pages");
    m_tabs->addTab(BuildCommandsPage(), LanguageText("IDS_CUSTOMIZE_COMMANDS"));
    m_tabs->addTab(BuildToolbarsPage(), LanguageText("IDS_CUSTOMIZE_TOOLBARS"));
    m_tabs->addTab(BuildOptionsPage(), LanguageText("IDS_CUSTOMIZE_OPTIONS"));
    auto* close = Button(LanguageText("IDS_CUSTOMIZE_CLOSE"), "close");
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(bottom);

    // Runs after BuildCommandsPage has connected currentRowChanged, so choosing row 0 here also
    // fills the command list.
    RefreshCategories();
    RefreshTargets();
    RefreshToolbars();
    // Categories are not rebuilt on change; only targets, buttons, images and the toolbar list
    // follow FrameToolbars.
    connect(m_toolbars, &FrameToolbars::changed, this, [this] {
        RefreshTargets();
        RefreshToolbars();
    });
}

QWidget* ToolbarCustomizeDialog::BuildCommandsPage() {
    auto* page = new QWidget;
    m_categories = new QListWidget;
    m_categories->setObjectName("categories");
    m_commands = new QListWidget;
    m_commands->setObjectName("commands");
    m_target = new QComboBox;
    m_target->setObjectName("target");
    m_images = new QListWidget;
    m_images->setObjectName("images");
    m_images->setViewMode(QListView::IconMode);
    m_images->setIconSize(QSize(UserImages::CELL_WIDTH, UserImages::CELL_HEIGHT));
    m_images->setMaximumHeight(80);
    m_buttons = new QListWidget;
    m_buttons->setObjectName("buttons");
    m_add = Button(LanguageText("IDS_CUSTOMIZE_ADD"), "add");
    m_remove = Button(LanguageText("IDS_CUSTOMIZE_REMOVE"), "remove");

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(LanguageText("IDS_CUSTOMIZE_CATEGORIES")), 0, 0);
    grid->addWidget(new QLabel(LanguageText("IDS_CUSTOMIZE_COMMAND_LIST")), 0, 1);
    grid->addWidget(new QLabel(LanguageText("IDS_CUSTOMIZE_TOOLBAR")), 0, 3);
    grid->addWidget(m_categories, 1, 0, 3, 1);
    grid->addWidget(m_commands, 1, 1, 3, 1);
    grid->addWidget(m_add, 1, 2);
    grid->addWidget(m_target, 1, 3);
    grid->addWidget(m_buttons, 2, 3);
    grid->addWidget(m_remove, 3, 3);
    grid->addWidget(new QLabel(LanguageText("IDS_CUSTOMIZE_USER_IMAGE")), 4, 0);
    grid->addWidget(m_images, 5, 0, 1, 4);

    connect(m_categories, &QListWidget::currentRowChanged, this, [this] { RefreshCommands(); });
    // While RefreshTargets clears and refills the combo, each index change would refresh here; it
    // refreshes buttons and images once itself afterwards.
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] {
        if (m_refreshing) return;
        RefreshButtons();
        RefreshImages();
    });
    connect(m_add, &QPushButton::clicked, this, &ToolbarCustomizeDialog::OnAdd);
    // A double click adds the command exactly as the Add button does.
    connect(m_commands, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizeDialog::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &ToolbarCustomizeDialog::OnRemove);
    return page;
}

QWidget* ToolbarCustomizeDialog::BuildToolbarsPage() {
    auto* page = new QWidget;
    m_toolbarList = new QListWidget;
    m_toolbarList->setObjectName("toolbars");
    m_name = new QLineEdit;
    m_name->setObjectName("toolbarName");
    m_new = Button(LanguageText("IDS_CUSTOMIZE_NEW"), "newToolbar");
    m_rename = Button(LanguageText("IDS_CUSTOMIZE_RENAME"), "renameToolbar");
    m_delete = Button(LanguageText("IDS_CUSTOMIZE_DELETE"), "deleteToolbar");
    m_reset = Button(LanguageText("IDS_CUSTOMIZE_RESET"), "resetToolbar");
    m_textLabels = new QCheckBox(LanguageText("IDS_CUSTOMIZE_TEXT_LABELS"));
    m_textLabels->setObjectName("textLabels");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(new QLabel(LanguageText("IDS_CUSTOMIZE_NAME")));
    buttons->addWidget(m_name);
    for (QPushButton* b : {m_new, m_rename, m_delete, m_reset}) buttons->addWidget(b);
    buttons->addWidget(m_textLabels);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_toolbarList);
    layout->addLayout(buttons);

    connect(m_toolbarList, &QListWidget::currentRowChanged, this, [this] { RefreshToolbarControls(); });
    connect(m_toolbarList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_refreshing || !m_toolbars) return;
        // Showing a bar refreshes this list: the item goes.
        const int id = item->data(Qt::UserRole).toInt();
        const bool shown = item->checkState() == Qt::Checked;
        for (QToolBar* bar : m_toolbars->Toolbars())
            if (FrameToolbars::ToolbarId(bar) == id) {
                // The bar changes only when its state differs from the check. For example, checked
                // with the bar hidden gives setVisible(true). The loop stops at once because the
                // item may no longer exist afterwards.
                if (bar->isHidden() == shown) bar->setVisible(shown);
                break;
            }
    });
    connect(m_new, &QPushButton::clicked, this, &ToolbarCustomizeDialog::OnNewToolbar);
    connect(m_rename, &QPushButton::clicked, this, &ToolbarCustomizeDialog::OnRenameToolbar);
    connect(m_delete, &QPushButton::clicked, this, &ToolbarCustomizeDialog::OnDeleteToolbar);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_toolbars) m_toolbars->ResetMainToolbar();
    });
    connect(m_textLabels, &QCheckBox::toggled, this, [this](bool on) {
        // Applies to the bar selected in the toolbar list, not to the target combo.
        if (!m_refreshing && m_toolbars) m_toolbars->SetTextLabels(SelectedToolbar(), on);
    });
    return page;
}

QWidget* ToolbarCustomizeDialog::BuildOptionsPage() {
    auto* page = new QWidget;
    m_shadows = new QCheckBox(LanguageText("IDS_CUSTOMIZE_SHADOWS"));
    m_shadows->setObjectName("menuShadows");
    // Initial states are set before the signals are connected, so they are not written back to
    // FrameToolbars.
    m_shadows->setChecked(m_toolbars->MenuShadows());
    m_animation = new QComboBox;
    m_animation->setObjectName("menuAnimation");
    m_animation->addItems(
        {LanguageText("IDS_ANIMATION_NONE"), LanguageText("IDS_ANIMATION_UNFOLD"), LanguageText("IDS_ANIMATION_FADE")});
    // The combo index is the value in both directions, from GetMenuAnimation and to
    // SetMenuAnimation, so the item order is the value order.
    m_animation->setCurrentIndex(m_toolbars->GetMenuAnimation());
    auto* layout = new QGridLayout(page);
    layout->addWidget(m_shadows, 0, 0, 1, 2);
    // The label's "&" marks its key: Alt with it goes to the list.
    auto* animationLabel = new QLabel(LanguageText("IDS_CUSTOMIZE_ANIMATIONS"));
    animationLabel->setObjectName("menuAnimationLabel");
    animationLabel->setBuddy(m_animation);
    layout->addWidget(animationLabel, 1, 0);
    layout->addWidget(m_animation, 1, 1);
    // An empty stretching row keeps both controls at the top of the page.
    layout->setRowStretch(2, 1);
    connect(m_shadows, &QCheckBox::toggled, this, [this](bool on) {
        if (m_toolbars) m_toolbars->SetMenuShadows(on);
    });
    connect(m_animation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_toolbars) m_toolbars->SetMenuAnimation(index);
    });
    return page;
}

// ---- Commandes ----------------------------------------------------------------------

void ToolbarCustomizeDialog::RefreshCategories() {
    // One row per menu group with its index, then "all" last; if there are no groups, row 0 is
    // "all".
    m_categories->clear();
    const auto groups = m_toolbars->MenuCommands();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto* item = new QListWidgetItem(groups[i].menu, m_categories);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    auto* all = new QListWidgetItem(LanguageText("IDS_ALL_COMMANDS"), m_categories);
    all->setData(Qt::UserRole, kAllCommands);
    m_categories->setCurrentRow(0);
}

void ToolbarCustomizeDialog::RefreshCommands() {
    m_commands->clear();
    const QListWidgetItem* category = m_categories->currentItem();
    if (!category || !m_toolbars) return;
    const int index = category->data(Qt::UserRole).toInt();
    const auto groups = m_toolbars->MenuCommands();
    // Commands are kept in order of first appearance without duplicates. Groups {x,y} and {y,z}
    // under "all" give x, y, z.
    std::vector<QAction*> shown;
    for (int i = 0; i < static_cast<int>(groups.size()); ++i) {
        if (index != kAllCommands && index != i) continue;
        for (QAction* a : groups[static_cast<std::size_t>(i)].commands)
            if (std::find(shown.begin(), shown.end(), a) == shown.end()) shown.push_back(a);
    }
    for (QAction* a : shown) {
        auto* item = new QListWidgetItem(a->icon(), FrameToolbars::PlainText(a->text()), m_commands);
        item->setData(Qt::UserRole, FrameToolbars::CommandId(a));
    }
    if (m_commands->count()) m_commands->setCurrentRow(0);
}

void ToolbarCustomizeDialog::RefreshTargets() {
    if (!m_toolbars) return;
    // The target is remembered by toolbar id, so the same bar stays chosen after a rebuild even if
    // the order changes; a vanished bar falls back to index 0.
    const int chosen = m_target->currentData().toInt();
    {
        // The rollback restores the previous value when the block ends, silencing the combo
        // handler only during the rebuild.
        const QScopedValueRollback<bool> refreshing(m_refreshing, true);
        m_target->clear();
        for (QToolBar* bar : m_toolbars->Toolbars())
            m_target->addItem(bar->windowTitle(), FrameToolbars::ToolbarId(bar));
        const int at = m_target->findData(chosen);
        m_target->setCurrentIndex(at >= 0 ? at : 0);
    }
    RefreshButtons();
    RefreshImages();
}

// Matches by id rather than by combo position; returns nullptr when no toolbar carries the id.
QToolBar* ToolbarCustomizeDialog::Target() const {
    if (!m_toolbars) return nullptr;
    const int id = m_target->currentData().toInt();
    for (QToolBar* bar : m_toolbars->Toolbars())
        if (FrameToolbars::ToolbarId(bar) == id) return bar;
    return nullptr;
}

void ToolbarCustomizeDialog::RefreshButtons() {
    // The old row is clamped to the new list: row 5 with three buttons left becomes row 2, and row
    // -1 becomes 0.
    const int row = m_buttons->currentRow();
    m_buttons->clear();
    const QToolBar* bar = Target();
    if (!bar) return;
    for (QAction* a : ButtonActions(bar, m_toolbars->CustomizeCommand())) {
        auto* item = a->isSeparator() ? new QListWidgetItem(LanguageText("IDS_SEPARATOR"), m_buttons)
                                      : new QListWidgetItem(a->icon(), FrameToolbars::PlainText(a->text()), m_buttons);
        item->setData(Qt::UserRole, FrameToolbars::CommandId(a));
    }
    if (m_buttons->count()) m_buttons->setCurrentRow(std::clamp(row, 0, m_buttons->count() - 1));
    // With no buttons listed, Remove is disabled.
    m_remove->setEnabled(m_buttons->count() != 0);
}

void ToolbarCustomizeDialog::RefreshImages() {
    m_images->clear();
    const UserImages& images = UserImages::Process();
    // User images are for the commands of user toolbars.
    const bool offered = images.IsLoaded() && m_toolbars && m_toolbars->IsUserToolbar(Target());
    if (offered) {
        auto* own = new QListWidgetItem(LanguageText("IDS_OWN_IMAGE"), m_images);
        own->setData(Qt::UserRole, kOwnImage);
        for (int i = 0; i < images.Count(); ++i) {
            // Labels are numbered from 1; the stored index starts at 0.
            auto* item = new QListWidgetItem(QIcon(images.Image(i)), QString::number(i + 1), m_images);
            item->setData(Qt::UserRole, i);
        }
        m_images->setCurrentRow(0);
    }
    // When not offered, the list is left empty and disabled; OnAdd and OfferedImageCount both
    // check this.
    m_images->setEnabled(offered);
}

// Counts only real images, leaving out the own-image entry. Three images give four rows and a
// count of 3; a disabled list gives 0.
int ToolbarCustomizeDialog::OfferedImageCount() const {
    if (!m_images->isEnabled()) return 0;
    int count = 0;
    for (int i = 0; i < m_images->count(); ++i)
        if (m_images->item(i)->data(Qt::UserRole).toInt() >= 0) ++count;
    return count;
}

void ToolbarCustomizeDialog::OnAdd() {
    const QListWidgetItem* command = m_commands->currentItem();
    QToolBar* bar = Target();
    if (!command || !bar || !m_toolbars) return;
    int image = kOwnImage;
    // A disabled list or no selection leaves kOwnImage.
    if (m_images->isEnabled() && m_images->currentItem()) image = m_images->currentItem()->data(Qt::UserRole).toInt();
    const int id = command->data(Qt::UserRole).toInt();
    m_toolbars->AddButton(bar, id, image);
    // "(propre)" on a user toolbar gives the command its own image back.
    if (image == kOwnImage && m_toolbars->IsUserToolbar(bar) && m_toolbars->CommandImage(id) >= 0)
        m_toolbars->SetCommandImage(id, kOwnImage);
}

void ToolbarCustomizeDialog::OnRemove() {
    QToolBar* bar = Target();
    const int row = m_buttons->currentRow();
    if (!bar || !m_toolbars || row < 0) return;
    const QList<QAction*> buttons = ButtonActions(bar, m_toolbars->CustomizeCommand());
    // The row indexes the same ButtonActions order that RefreshButtons listed. The bound check
    // skips a row the bar no longer has.
    if (row < buttons.size()) m_toolbars->RemoveButton(bar, buttons[row]);
}

// ---- Barres d'outils ------------------------------------------------------------------

void ToolbarCustomizeDialog::RefreshToolbars() {
    if (!m_toolbars) return;
    const int row = m_toolbarList->currentRow();
    {
        const QScopedValueRollback<bool> refreshing(m_refreshing, true);
        // setCheckState and clear would otherwise emit itemChanged and currentRowChanged, toggling
        // bars or refreshing controls mid-rebuild.
        const QSignalBlocker quiet(m_toolbarList);
        m_toolbarList->clear();
        for (QToolBar* bar : m_toolbars->Toolbars()) {
            auto* item = new QListWidgetItem(bar->windowTitle(), m_toolbarList);
            item->setData(Qt::UserRole, FrameToolbars::ToolbarId(bar));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        }
    }
    // Restores the old row clamped to the new count. Controls are refreshed explicitly, since the
    // row may not change and so may not emit.
    m_toolbarList->setCurrentRow(std::clamp(row, 0, m_toolbarList->count() - 1));
    RefreshToolbarControls();
}

QToolBar* ToolbarCustomizeDialog::SelectedToolbar() const {
    const QListWidgetItem* item = m_toolbarList->currentItem();
    if (!item || !m_toolbars) return nullptr;
    for (QToolBar* bar : m_toolbars->Toolbars())
        if (FrameToolbars::ToolbarId(bar) == item->data(Qt::UserRole).toInt()) return bar;
    return nullptr;
}

void ToolbarCustomizeDialog::RefreshToolbarControls() {
    if (!m_toolbars) return;
    QToolBar* bar = SelectedToolbar();
    const bool user = m_toolbars->IsUserToolbar(bar);
    // Keeps the toggled handler from writing setChecked below back as a text-label change.
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    // New stays enabled only while fewer than MAX_USER_TOOLBARS user toolbars exist.
    m_new->setEnabled(static_cast<int>(m_toolbars->UserToolbars().size()) < FrameToolbars::MAX_USER_TOOLBARS);
    m_rename->setEnabled(user);
    m_delete->setEnabled(user);
    // Reset applies only to the main toolbar.
    m_reset->setEnabled(bar && bar == m_toolbars->MainToolBar());
    m_textLabels->setEnabled(bar != nullptr);
    m_textLabels->setChecked(FrameToolbars::TextLabels(bar));
}

void ToolbarCustomizeDialog::OnNewToolbar() {
    if (!m_toolbars) return;
    // A null result means nothing was made; the typed name is then kept.
    QToolBar* bar = m_toolbars->CreateUserToolbar(m_name->text());
    if (!bar) return;
    m_name->clear();
    for (int i = 0; i < m_toolbarList->count(); ++i)
        if (m_toolbarList->item(i)->data(Qt::UserRole).toInt() == FrameToolbars::ToolbarId(bar))
            m_toolbarList->setCurrentRow(i);
    // The new toolbar is where the next command goes.
    m_target->setCurrentIndex(m_target->findData(FrameToolbars::ToolbarId(bar)));
}

void ToolbarCustomizeDialog::OnRenameToolbar() {
    // The name is cleared only when the rename succeeds.
    if (m_toolbars && m_toolbars->RenameToolbar(SelectedToolbar(), m_name->text())) m_name->clear();
}

void ToolbarCustomizeDialog::OnDeleteToolbar() {
    if (m_toolbars) m_toolbars->DeleteToolbar(SelectedToolbar());
}
