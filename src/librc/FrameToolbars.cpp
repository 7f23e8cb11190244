/*
 * Manages the main toolbar and the user toolbars of a QMainWindow. Buttons are command actions,
 * identified by object names "c<id>" with 0 standing for a separator in stored lists. It also
 * keeps user images on commands and the menu shadow and animation options, all stored under
 * <profileKey>\Toolbars in the user settings. Restore must run once before anything is saved:
 * until m_restored is set, and whenever m_loading is set, Persist writes nothing. Every edit then
 * goes through Changed or Persist, which rewrites the whole state in one batch and emits changed.
 * An event filter turns Alt+drag, or a plain drag while customising, into MoveButton.
 */
#include "FrameToolbars.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStringList>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "IniFile.h"
#include "LanguageText.h"
#include "SettingsStore.h"
#include "TextCodec.h"
#include "UserImages.h"

namespace {

using platform::Hive;
using platform::SettingsStore;
using platform::SettingValue;

// The recent-file entries change with every file opened: no toolbar command.
constexpr int kFirstRecentFile = 57616;
// The sixteen ids from kFirstRecentFile to kLastRecentFile are skipped by MenuCommands.
constexpr int kLastRecentFile = 57631;
// Version of the stored layout of the bars.
constexpr int kLayoutVersion = 1;

// Builds value names: ToolbarValue(3, "Buttons") gives "Toolbar-3-Buttons".
std::string ToolbarValue(int id, const char* what) { return "Toolbar-" + std::to_string(id) + "-" + what; }

bool ReadText(const std::string& key, const std::string& name, std::string& out) {
    SettingValue value;
    // A value of another type counts as absent, so the caller keeps what it had.
    if (!SettingsStore::Query(Hive::User, key, name, value) || value.type != platform::ValueType::String) return false;
    out = value.text;
    return true;
}

bool ReadDword(const std::string& key, const std::string& name, uint32_t& out) {
    SettingValue value;
    if (!SettingsStore::Query(Hive::User, key, name, value) || value.type != platform::ValueType::Dword) return false;
    out = value.dword;
    return true;
}

// "57600,0,57601": numbers of a list; anything else is left out.
std::vector<int> ParseNumbers(const std::string& text) {
    std::vector<int> numbers;
    // "57600, ,x,-3,0" gives {57600, 0}: empty parts are skipped, parts are trimmed, and blanks,
    // non-numbers and negatives are dropped; 0 stays as a separator.
    for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && n >= 0) numbers.push_back(n);
    }
    return numbers;
}

std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) {
        if (!text.empty()) text += ',';
        text += std::to_string(n);
    }
    return text;
}

QString DefaultName(int id) {
    // User bars are numbered from 1 in their default name: the id FIRST_USER_TOOLBAR gives the
    // text followed by " 1".
    return LanguageText("IDS_USER_TOOLBAR") + QString(" %1").arg(id - FrameToolbars::FIRST_USER_TOOLBAR + 1);
}

}  // namespace

FrameToolbars::FrameToolbars(QMainWindow* frame, QToolBar* mainToolBar, QAction* customize, std::string profileKey)
    : QObject(frame), m_frame(frame), m_main(mainToolBar), m_customize(customize), m_key(std::move(profileKey)) {
    // The main bar is attached here; each user bar is attached by MakeToolbar.
    Attach(m_main);
}

std::string FrameToolbars::Key() const { return m_key + "\\Toolbars"; }

void FrameToolbars::Attach(QToolBar* bar) {
    EnsureCustomizeButton(bar);
    // The filter on the bar catches ChildPolished for buttons made later; the one on each existing
    // direct-child button catches its mouse events for dragging.
    bar->installEventFilter(this);
    for (QToolButton* button : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        button->installEventFilter(this);
    // Nothing is saved before Restore, during loading, or when the hidden state equals the one
    // last saved for this id, so a bar returning to its stored state writes nothing.
    connect(bar, &QToolBar::visibilityChanged, this, [this, bar] {
        if (m_loading || !m_restored) return;
        auto it = m_savedHidden.find(ToolbarId(bar));
        if (it != m_savedHidden.end() && it->second == bar->isHidden()) return;
        Save();
        emit changed();
    });
}

void FrameToolbars::EnsureCustomizeButton(QToolBar* bar) {
    // Always the last button: new buttons go in front of it.
    bar->removeAction(m_customize);
    bar->addAction(m_customize);
}

// ---- Toolbars -------------------------------------------------------------------

std::vector<QToolBar*> FrameToolbars::Toolbars() const {
    // The main bar always comes first, followed by the user bars in id order.
    std::vector<QToolBar*> bars{m_main};
    bars.insert(bars.end(), m_user.begin(), m_user.end());
    return bars;
}

std::vector<QToolBar*> FrameToolbars::UserToolbars() const { return m_user; }

bool FrameToolbars::IsUserToolbar(const QToolBar* bar) const {
    return bar && std::find(m_user.begin(), m_user.end(), bar) != m_user.end();
}

int FrameToolbars::ToolbarId(const QToolBar* bar) {
    if (!bar) return 0;
    const QString name = bar->objectName();
    bool ok = false;
    // "c12" gives 12; a null bar or a name without a leading 'c' and a number gives 0.
    const int id = name.startsWith('c') ? name.mid(1).toInt(&ok) : 0;
    return ok ? id : 0;
}

QToolBar* FrameToolbars::MakeToolbar(int id, const QString& name) {
    auto* bar = new QToolBar(name, m_frame);
    // The "c<id>" name is what ToolbarId reads back and what QMainWindow's saved layout matches
    // the bar by.
    bar->setObjectName(QString("c%1").arg(id));
    bar->setIconSize(m_main->iconSize());
    m_frame->addToolBar(Qt::TopToolBarArea, bar);
    Attach(bar);
    // Kept in the order of the ids, as the pane menu lists them.
    auto at = std::find_if(m_user.begin(), m_user.end(), [id](QToolBar* b) { return ToolbarId(b) > id; });
    m_user.insert(at, bar);
    return bar;
}

QToolBar* FrameToolbars::CreateUserToolbar(const QString& name) {
    // Null once the maximum count is reached; otherwise the lowest free id is taken, so a deleted
    // bar's id is reused.
    if (static_cast<int>(m_user.size()) >= MAX_USER_TOOLBARS) return nullptr;
    int id = FIRST_USER_TOOLBAR;
    for (; id <= LAST_USER_TOOLBAR; ++id) {
        if (std::none_of(m_user.begin(), m_user.end(), [id](QToolBar* b) { return ToolbarId(b) == id; })) break;
    }
    const QString title = name.trimmed().isEmpty() ? DefaultName(id) : name.trimmed();
    QToolBar* bar = MakeToolbar(id, title);
    // Shown as part of its making: saved once, below.
    m_savedHidden[id] = false;
    if (m_frame->isVisible()) bar->show();
    Changed(bar);
    return bar;
}

bool FrameToolbars::RenameToolbar(QToolBar* bar, const QString& name) {
    // Only user bars can be renamed; a blank name is refused, and the name is stored trimmed.
    if (!IsUserToolbar(bar) || name.trimmed().isEmpty()) return false;
    bar->setWindowTitle(name.trimmed());
    Changed(bar);
    return true;
}

bool FrameToolbars::DeleteToolbar(QToolBar* bar) {
    if (!IsUserToolbar(bar)) return false;
    const int id = ToolbarId(bar);
    m_user.erase(std::find(m_user.begin(), m_user.end(), bar));
    // m_loading covers the removal and deletion so visibility signals from the dying bar save
    // nothing. Persist then deletes the bar's four values in the same batch that rewrites the
    // rest.
    m_loading = true;
    m_frame->removeToolBar(bar);
    bar->removeAction(m_customize);
    delete bar;
    m_loading = false;
    m_savedHidden.erase(id);
    Persist([this, id] { return Forget(id); });
    emit changed();
    return true;
}

void FrameToolbars::ResetMainToolbar() {
    // Restores the buttons captured by Restore before the profile was applied. SetButtons saves
    // nothing, and clearing m_mainCustomised stops WriteState from writing the list back after its
    // value is deleted.
    SetButtons(m_main, m_defaultButtons);
    m_mainCustomised = false;
    Persist([this] { return SettingsStore::DeleteValue(Hive::User, Key(), ToolbarValue(MAIN_TOOLBAR, "Buttons")); });
    emit changed();
}

void FrameToolbars::SetTextLabels(QToolBar* bar, bool on) {
    if (!bar) return;
    // Changed saves and emits even when the style was already the one asked for.
    bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    Changed(bar);
}

bool FrameToolbars::TextLabels(const QToolBar* bar) {
    return bar && bar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
}

// ---- Buttons --------------------------------------------------------------------

int FrameToolbars::CommandId(const QAction* action) {
    if (!action) return 0;
    const QString name = action->objectName();
    bool ok = false;
    const int id = name.startsWith('c') ? name.mid(1).toInt(&ok) : 0;
    // Like ToolbarId, but 0 and negative ids also give 0, since 0 means a separator in stored
    // lists.
    return ok && id > 0 ? id : 0;
}

QAction* FrameToolbars::FindCommand(int id) const {
    if (id <= 0) return nullptr;
    // Searches all of the frame's descendants by object name and skips actions carrying a submenu,
    // so a menu's own action never becomes a button; the first match wins.
    for (QAction* a : m_frame->findChildren<QAction*>(QString("c%1").arg(id)))
        if (!a->menu()) return a;
    return nullptr;
}

std::vector<int> FrameToolbars::Buttons(const QToolBar* bar) const {
    std::vector<int> ids;
    if (!bar) return ids;
    // The customise action is never listed, separators become 0, and actions without a command id
    // are dropped, so they are not stored.
    for (QAction* a : bar->actions()) {
        if (a == m_customize) continue;
        if (a->isSeparator()) {
            ids.push_back(0);
        } else if (const int id = CommandId(a)) {
            ids.push_back(id);
        }
    }
    return ids;
}

void FrameToolbars::SetButtons(QToolBar* bar, const std::vector<int>& ids) {
    for (QAction* a : bar->actions()) {
        bar->removeAction(a);
        // Separators the bar made itself are deleted; command actions are shared with the menus
        // and are only removed.
        if (a->isSeparator() && a->parent() == bar) delete a;
    }
    for (int id : ids) {
        if (id == 0) {
            bar->addSeparator();
        } else if (QAction* a = FindCommand(id); a && a != m_customize) {
            bar->addAction(a);
        }
    }
    bar->addAction(m_customize);
}

bool FrameToolbars::AddButton(QToolBar* bar, int commandId, int userImage) {
    QAction* action = FindCommand(commandId);
    if (!bar || !action || action == m_customize) return false;
    // Inserting in front of the customise action keeps it last; a command already on the bar is
    // not duplicated and keeps its place.
    if (!bar->actions().contains(action)) bar->insertAction(m_customize, action);
    if (userImage >= 0 && IsUserToolbar(bar)) {
        // Saved with the button, in one save.
        const bool loading = m_loading;
        // m_loading stops SetCommandImage from saving, so Changed below saves button and image
        // together; the previous value is restored so a call made during Restore stays unsaved.
        m_loading = true;
        SetCommandImage(commandId, userImage);
        m_loading = loading;
    }
    Changed(bar);
    return true;
}

bool FrameToolbars::RemoveButton(QToolBar* bar, QAction* button) {
    if (!bar || !button || button == m_customize || !bar->actions().contains(button)) return false;
    bar->removeAction(button);
    // Same ownership rule as SetButtons: only a separator the bar made is deleted.
    if (button->isSeparator() && button->parent() == bar) delete button;
    Changed(bar);
    return true;
}

bool FrameToolbars::MoveButton(QAction* button, QToolBar* from, QToolBar* to, QAction* before) {
    // A null target is a drop outside every bar, and it removes the button.
    if (!to) return RemoveButton(from, button);
    if (!from || !button || button == m_customize || !from->actions().contains(button)) return false;
    // Dropping a button in front of itself changes nothing and saves nothing.
    if (before == button) return true;
    // An insertion point not on the target bar puts the button at the end, in front of the
    // customise action.
    if (!before || !to->actions().contains(before)) before = m_customize;
    if (from != to) {
        from->removeAction(button);
        Changed(from);
    }
    // Inserting an action the toolbar holds moves it.
    to->insertAction(before, button);
    Changed(to);
    return true;
}

void FrameToolbars::SetCommandImage(int commandId, int userImage) {
    QAction* action = FindCommand(commandId);
    // A negative image clears the entry and puts back the command's own icon, if one was kept.
    if (userImage < 0) {
        m_commandImages.erase(commandId);
        auto own = m_ownIcons.find(commandId);
        if (own != m_ownIcons.end()) {
            if (action) action->setIcon(own->second);
            m_ownIcons.erase(own);
        }
    } else {
        m_commandImages[commandId] = userImage;
        const QPixmap image = UserImages::Process().Image(userImage);
        // An image the file no longer holds leaves the command's own one.
        if (action && !image.isNull()) {
            // The own icon is kept only the first time, so a second image does not replace the
            // original with the first image.
            if (!m_ownIcons.count(commandId)) m_ownIcons[commandId] = action->icon();
            action->setIcon(QIcon(image));
        }
    }
    if (!m_loading) {
        Save();
        emit changed();
    }
}

int FrameToolbars::CommandImage(int commandId) const {
    auto it = m_commandImages.find(commandId);
    return it == m_commandImages.end() ? -1 : it->second;
}

// ---- Menus ----------------------------------------------------------------------

void FrameToolbars::SetMenuShadows(bool on) {
    m_shadows = on;
    m_menuOptionsSet = true;
    ApplyMenuOptions();
    Save();
    emit changed();
}

void FrameToolbars::SetMenuAnimation(int animation) {
    // The value is clamped to the range from ANIMATION_NONE to ANIMATION_FADE.
    m_animation = std::clamp(animation, static_cast<int>(ANIMATION_NONE), static_cast<int>(ANIMATION_FADE));
    m_menuOptionsSet = true;
    ApplyMenuOptions();
    Save();
    emit changed();
}

void FrameToolbars::ApplyMenuOptions() const {
    // A menu that shows keeps its window until it closes.
    for (QMenu* menu : m_frame->findChildren<QMenu*>())
        if (!menu->isVisible()) menu->setWindowFlag(Qt::NoDropShadowWindowHint, !m_shadows);
    // UI_General is only ever switched on here, never off.
    if (m_animation != ANIMATION_NONE) QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, m_animation != ANIMATION_NONE);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, m_animation == ANIMATION_FADE);
}

void FrameToolbars::FillPaneMenu(QMenu* menu, const std::vector<QAction*>& otherPanes) const {
    // The bars own their show/hide actions: the menu only lists them.
    menu->clear();
    for (QToolBar* bar : Toolbars()) menu->addAction(bar->toggleViewAction());
    for (QDockWidget* dock : m_frame->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        menu->addAction(dock->toggleViewAction());
    for (QAction* pane : otherPanes)
        if (pane) menu->addAction(pane);
    menu->addSeparator();
    menu->addAction(m_customize);
    // The pane menu gets the shadow flag only once the options have been set; before that it keeps
    // Qt's default.
    if (m_menuOptionsSet) menu->setWindowFlag(Qt::NoDropShadowWindowHint, !m_shadows);
}

QString FrameToolbars::PlainText(const QString& text) {
    // "&Open...\tCtrl+O" gives "Open...": the shortcut after the tab is cut, and "&&" survives as
    // one "&" by way of the 0x1 placeholder.
    QString plain = text.section('\t', 0, 0);
    plain.replace("&&", QString(QChar(0x1)));
    plain.remove('&');
    plain.replace(QChar(0x1), '&');
    return plain.trimmed();
}

namespace {

void CollectCommands(const QMenu* menu, QAction* customize, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        // Submenus are walked recursively; hidden, unnamed, customise and recent-file actions are
        // skipped, and duplicates are dropped within one group only.
        if (a->isSeparator()) continue;
        if (const QMenu* sub = a->menu()) {
            CollectCommands(sub, customize, out);
            continue;
        }
        const int id = FrameToolbars::CommandId(a);
        if (!id || a == customize || !a->isVisible()) continue;
        if (id >= kFirstRecentFile && id <= kLastRecentFile) continue;
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
}

}  // namespace

std::vector<FrameToolbars::CommandGroup> FrameToolbars::MenuCommands() const {
    std::vector<CommandGroup> groups;
    for (QAction* top : m_frame->menuBar()->actions()) {
        const QMenu* menu = top->menu();
        if (!menu) continue;
        CommandGroup group{PlainText(top->text()), {}};
        CollectCommands(menu, m_customize, group.commands);
        // A top menu with nothing collectable is left out.
        if (!group.commands.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

// ---- Profile --------------------------------------------------------------------

void FrameToolbars::Restore() {
    if (m_restored) return;
    m_loading = true;
    // The defaults are captured before the profile is applied; ResetMainToolbar goes back to them.
    m_defaultButtons = Buttons(m_main);
    const std::string key = Key();
    std::string text;
    uint32_t flag = 0;
    if (ReadText(key, ToolbarValue(MAIN_TOOLBAR, "Buttons"), text)) {
        SetButtons(m_main, ParseNumbers(text));
        // A stored list marks the main bar customised, so later saves keep writing it.
        m_mainCustomised = true;
    }
    if (ReadText(key, "UserToolbars", text)) {
        for (int id : ParseNumbers(text)) {
            // Ids outside the user range, or already made, are skipped, so a repeated id makes
            // only one bar.
            if (id < FIRST_USER_TOOLBAR || id > LAST_USER_TOOLBAR) continue;
            if (std::any_of(m_user.begin(), m_user.end(), [id](QToolBar* b) { return ToolbarId(b) == id; })) continue;
            std::string name;
            QString title = DefaultName(id);
            if (ReadText(key, ToolbarValue(id, "Name"), name) && !name.empty())
                title = QString::fromStdString(platform::DecodeForDisplay(name));
            QToolBar* bar = MakeToolbar(id, title);
            if (ReadText(key, ToolbarValue(id, "Buttons"), text)) SetButtons(bar, ParseNumbers(text));
        }
    }
    if (ReadText(key, "CommandImages", text)) {
        for (const QString& pair : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
            bool okId = false, okImage = false;
            const int id = pair.section(':', 0, 0).toInt(&okId);
            const int image = pair.section(':', 1, 1).toInt(&okImage);
            // Entries read as "id:image": "57600:3,57601:x" applies only the first. m_loading
            // keeps these calls from saving.
            if (okId && okImage && image >= 0) SetCommandImage(id, image);
        }
    }
    SettingValue layout;
    // The layout is restored after the user bars exist, so it can find them by name; a state saved
    // with another version is ignored by restoreState.
    if (SettingsStore::Query(Hive::User, key, "Layout", layout) && layout.type == platform::ValueType::Binary)
        m_frame->restoreState(
            QByteArray(reinterpret_cast<const char*>(layout.bytes.data()), static_cast<qsizetype>(layout.bytes.size())),
            kLayoutVersion);
    for (QToolBar* bar : Toolbars()) {
        const int id = ToolbarId(bar);
        // Text labels and visibility are read after the layout, so these stored values win over
        // it; the resulting hidden state becomes the one the visibility handler compares against.
        if (ReadDword(key, ToolbarValue(id, "TextLabels"), flag)) SetTextLabels(bar, flag != 0);
        if (ReadDword(key, ToolbarValue(id, "Visible"), flag)) bar->setVisible(flag != 0);
        m_savedHidden[id] = bar->isHidden();
    }
    if (ReadDword(key, "MenuShadows", flag)) {
        m_shadows = flag != 0;
        m_menuOptionsSet = true;
    }
    if (ReadDword(key, "MenuAnimation", flag)) {
        // The value is the class library's profile integer: 0xffffffff is -1.
        m_animation = std::clamp(static_cast<int>(static_cast<int32_t>(flag)), static_cast<int>(ANIMATION_NONE),
                                 static_cast<int>(ANIMATION_FADE));
        m_menuOptionsSet = true;
    }
    if (m_menuOptionsSet) ApplyMenuOptions();
    m_loading = false;
    // Set last, so saving starts only after the whole profile is applied.
    m_restored = true;
}

void FrameToolbars::Changed(QToolBar* bar) {
    // The main bar is marked customised even while loading.
    if (bar == m_main) m_mainCustomised = true;
    if (m_loading) return;
    Save();
    emit changed();
}

void FrameToolbars::Save() { Persist(nullptr); }

void FrameToolbars::Persist(const std::function<bool()>& before) {
    if (!m_restored || m_loading) return;
    // The whole state in one save of the settings file: each value written by
    // itself would rewrite (and sync) the file once per value.
    platform::IniFile::Batch batch(SettingsStore::HivePath(Hive::User));
    // The before step runs first inside the same batch. Each step runs even when an earlier one
    // failed, and their results are combined.
    bool ok = before ? before() : true;
    ok = WriteState() && ok;
    ok = batch.Commit() && ok;
    if (ok) {
        m_saveFailed = false;
    } else if (!m_saveFailed) {
        // Said once; the next change that saves well ends the failure.
        m_saveFailed = true;
        emit saveFailed(SettingsStore::HivePath(Hive::User));
    }
}

bool FrameToolbars::WriteState() {
    const std::string key = Key();
    bool ok = true;
    std::vector<int> userIds;
    for (QToolBar* bar : m_user) userIds.push_back(ToolbarId(bar));
    // No user bars writes an empty list.
    ok = SettingsStore::SetString(Hive::User, key, "UserToolbars", JoinNumbers(userIds)) && ok;
    for (QToolBar* bar : Toolbars()) {
        const int id = ToolbarId(bar);
        if (bar != m_main)
            ok =
                SettingsStore::SetString(Hive::User, key, ToolbarValue(id, "Name"), bar->windowTitle().toStdString()) &&
                ok;
        // The main bar's buttons are written only once customised, so an untouched main bar keeps
        // following the built-in defaults.
        if (bar != m_main || m_mainCustomised)
            ok =
                SettingsStore::SetString(Hive::User, key, ToolbarValue(id, "Buttons"), JoinNumbers(Buttons(bar))) && ok;
        ok = SettingsStore::SetDword(Hive::User, key, ToolbarValue(id, "Visible"), bar->isHidden() ? 0 : 1) && ok;
        ok = SettingsStore::SetDword(Hive::User, key, ToolbarValue(id, "TextLabels"), TextLabels(bar) ? 1 : 0) && ok;
        // Records what was just written, so the visibility handler can skip changes that match it.
        m_savedHidden[id] = bar->isHidden();
    }
    std::string images;
    for (const auto& [id, image] : m_commandImages) {
        if (!images.empty()) images += ',';
        // Written as "57600:3,57601:0", read back by Restore.
        images += std::to_string(id) + ":" + std::to_string(image);
    }
    ok = SettingsStore::SetString(Hive::User, key, "CommandImages", images) && ok;
    if (m_menuOptionsSet) {
        ok = SettingsStore::SetDword(Hive::User, key, "MenuShadows", m_shadows ? 1 : 0) && ok;
        // A negative animation is stored as its two's-complement dword, and Restore's int32 cast
        // turns it back.
        ok = SettingsStore::SetDword(Hive::User, key, "MenuAnimation", static_cast<uint32_t>(m_animation)) && ok;
    }
    return ok;
}

bool FrameToolbars::Forget(int toolbarId) {
    bool ok = true;
    for (const char* what : {"Name", "Buttons", "Visible", "TextLabels"})
        ok = SettingsStore::DeleteValue(Hive::User, Key(), ToolbarValue(toolbarId, what)) && ok;
    return ok;
}

void FrameToolbars::SaveLayout() {
    if (!m_restored) return;
    // The state is captured before Persist; the lambda takes it by reference because Persist calls
    // it at once.
    const QByteArray state = m_frame->saveState(kLayoutVersion);
    Persist([this, &state] {
        return SettingsStore::SetBinary(Hive::User, Key(), "Layout", std::vector<uint8_t>(state.begin(), state.end()));
    });
}

// ---- Quick customisation (Alt+drag) -----------------------------------------------

QToolBar* FrameToolbars::ToolbarAt(const QPoint& global) const {
    for (QToolBar* bar : Toolbars()) {
        if (!bar->isVisible()) continue;
        // The first visible bar containing the point wins; hidden bars are skipped.
        if (bar->rect().contains(bar->mapFromGlobal(global))) return bar;
    }
    return nullptr;
}

QAction* FrameToolbars::InsertionPoint(QToolBar* bar, const QPoint& global) const {
    const QPoint local = bar->mapFromGlobal(global);
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    for (QAction* a : bar->actions()) {
        if (a == m_customize) return a;
        const QWidget* w = bar->widgetForAction(a);
        if (!w || !w->isVisible()) continue;
        const QPoint centre = w->geometry().center();
        // The first button whose centre lies past the point along the bar is the insertion point:
        // a drop left of a button's centre goes in front of it, and a drop past all of them goes
        // to the end.
        if (horizontal ? local.x() < centre.x() : local.y() < centre.y()) return a;
    }
    return m_customize;
}

bool FrameToolbars::eventFilter(QObject* watched, QEvent* event) {
    // This arrives on the bar itself when a new child is polished.
    if (event->type() == QEvent::ChildPolished) {
        // Buttons are made as commands come on a bar.
        if (auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child()))
            button->installEventFilter(this);
        return false;
    }
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button) return false;
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    // Only buttons on the managed bars are dragged.
    if (!bar || (bar != m_main && !IsUserToolbar(bar))) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QAction* action = button->defaultAction();
            const bool moving = (mouse->modifiers() & Qt::AltModifier) || m_customizing;
            // A drag starts on a left press with Alt held, or while customising, on a button
            // backed by one of the bar's actions other than customise. Consuming the press keeps
            // the button from firing.
            if (mouse->button() != Qt::LeftButton || !moving || !action || action == m_customize ||
                !bar->actions().contains(action))
                return false;
            m_dragged = action;
            m_dragFrom = bar;
            QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
            // Moves and double clicks are swallowed during a drag, so the button does not react to
            // them.
            return !m_dragged.isNull();
        case QEvent::MouseButtonRelease: {
            if (m_dragged.isNull() && m_dragFrom.isNull()) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The release of another mouse button is consumed, and the drag goes on.
            if (mouse->button() != Qt::LeftButton) return true;
            QGuiApplication::restoreOverrideCursor();
            // Guarded pointers let the queued call see an action or bar deleted before it runs.
            QPointer<QAction> dragged = m_dragged;
            QPointer<QToolBar> from = m_dragFrom;
            m_dragged.clear();
            m_dragFrom.clear();
            const QPoint global = mouse->globalPosition().toPoint();
            // The move deletes the button that gets this event: it is made
            // once the event is over.
            QMetaObject::invokeMethod(
                this,
                [this, dragged, from, global] {
                    if (!dragged || !from) return;
                    QPointer<QToolBar> to = ToolbarAt(global);
                    QAction* before = to ? InsertionPoint(to, global) : nullptr;
                    MoveButton(dragged, from, to, before);
                },
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
    }
}
