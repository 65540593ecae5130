/*
 * Keeps menu templates in a registry by id, builds popups from them and shows a popup as a QMenu.
 * The registry and the popup script are shared by the whole program. LoadMenu copies a template's
 * popups into the Menu, and TrackPopupMenu gets a choice from the script or the QMenu, then
 * returns or posts it. ScriptedPopupMenus installs such a script and puts the previous one back
 * when destroyed.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QFont>
#include <QHash>
#include <QMenu>
#include <QStringList>

namespace platform::ui {

namespace {

// Created on first use, so menus can be registered from static initialisers in any order.
QHash<int, MenuTemplate>& menus() {
    static QHash<int, MenuTemplate> all;
    return all;
}

PopupMenu::Script& popupScript() {
    static PopupMenu::Script script;
    return script;
}

}  // namespace

// A second menu with the same id replaces the first.
void registerMenu(const MenuTemplate& menu) { menus().insert(menu.id, menu); }

// The pointer leads into the hash, and a later registerMenu may invalidate it, so copy what is
// needed at once as LoadMenu does.
const MenuTemplate* findMenu(int id) {
    auto it = menus().constFind(id);
    return it == menus().constEnd() ? nullptr : &*it;
}

int PopupMenu::GetMenuItemID(int position) const {
    return position >= 0 && position < GetMenuItemCount() ? m_spec.items[std::size_t(position)].id : -1;
}

QString PopupMenu::GetMenuString(int position) const {
    return position >= 0 && position < GetMenuItemCount() ? m_spec.items[std::size_t(position)].text
                                                          : QString();
}

bool PopupMenu::SetDefaultItem(int position) {
    if (position < 0 || position >= GetMenuItemCount()) return false;
    m_default = position;
    return true;
}

int PopupMenu::TrackPopupMenu(unsigned flags, int x, int y, MessageTarget* owner) const {
    int chosen = 0;
    // Works on a copy, so a script may install another one while it runs.
    if (const Script script = popupScript()) {
        chosen = script(*this, QPoint(x, y), flags);
    } else {
        QMenu menu;
        for (int i = 0; i < GetMenuItemCount(); ++i) {
            const MenuItemSpec& item = m_spec.items[std::size_t(i)];
            if (item.id == 0 && item.text.isEmpty()) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(item.text);
            action->setData(item.id);
            if (i == m_default) {
                QFont bold = action->font();
                bold.setBold(true);
                action->setFont(bold);
                menu.setDefaultAction(action);
            }
        }
        QPoint at(x, y);
        // Qt places the top-left corner, so the height is taken off: y 500 with a menu 120 high
        // opens at 380.
        if (flags & TPM_BOTTOMALIGN) at.ry() -= menu.sizeHint().height();
        if (QAction* action = menu.exec(at)) chosen = action->data().toInt();
    }
    if (chosen == 0) return 0;
    // Here the owner is not used; below, the id goes only into the posted message and the result
    // is just 1.
    if (flags & TPM_RETURNCMD) return chosen;
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return 1;
}

PopupMenu::Script PopupMenu::setScript(Script script) {
    Script previous = std::move(popupScript());
    popupScript() = std::move(script);
    return previous;
}

bool Menu::LoadMenu(int id) {
    const MenuTemplate* menu = findMenu(id);
    if (!menu) return false;
    // Cleared only once the template is found. Pointers from an earlier GetSubMenu end here.
    m_popups.clear();
    for (const MenuPopupSpec& popup : menu->popups) m_popups.push_back(std::make_unique<PopupMenu>(popup));
    return true;
}

PopupMenu* Menu::GetSubMenu(int position) const {
    return position >= 0 && position < int(m_popups.size()) ? m_popups[std::size_t(position)].get() : nullptr;
}

ScriptedPopupMenus::ScriptedPopupMenus(std::vector<int> answers) : m_answers(std::move(answers)) {
    // The script captures this, so the object must stay in place while installed. Answers {5, 0}
    // choose 5 for the first popup and dismiss the second and later ones, unless add supplies
    // more.
    m_previous = PopupMenu::setScript([this](const PopupMenu& menu, QPoint at, unsigned flags) {
        Shown shown;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) shown.items << menu.GetMenuString(i);
        shown.defaultItem = menu.GetDefaultItem();
        shown.at = at;
        shown.flags = flags;
        m_shown.push_back(shown);
        return m_next < m_answers.size() ? m_answers[m_next++] : 0;
    });
}

// Nested instances must be destroyed in reverse order, or an outdated script is put back.
ScriptedPopupMenus::~ScriptedPopupMenus() { PopupMenu::setScript(std::move(m_previous)); }

}  // namespace platform::ui
