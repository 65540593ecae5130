#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Messages.h"

namespace platform::ui {

// Menu resources and popup menus shown at a point. A popup reports the chosen item to its owner
// window as WM_COMMAND (the item's id, posted); a test answers popups through a seam, as it
// answers message boxes, instead of a person clicking.

struct MenuItemSpec {
    int id = 0;  // command id; 0 with an empty text is a separator
    QString text;
};

struct MenuPopupSpec {
    QString text;
    std::vector<MenuItemSpec> items;
};

// A menu resource: its popups in order.
struct MenuTemplate {
    int id = 0;
    std::vector<MenuPopupSpec> popups;
};

// Menus by number, registered by the programs that own them.
void registerMenu(const MenuTemplate& menu);
const MenuTemplate* findMenu(int id);

constexpr unsigned TPM_LEFTALIGN = 0x0000;
constexpr unsigned TPM_RIGHTBUTTON = 0x0002;
constexpr unsigned TPM_BOTTOMALIGN = 0x0020;
constexpr unsigned TPM_RETURNCMD = 0x0100;

// One popup of a loaded menu.
class PopupMenu {
public:
    explicit PopupMenu(MenuPopupSpec spec) : m_spec(std::move(spec)) {}

    QString text() const { return m_spec.text; }
    int GetMenuItemCount() const { return int(m_spec.items.size()); }
    // -1 beyond the items (and 0 for a separator).
    int GetMenuItemID(int position) const;
    QString GetMenuString(int position) const;
    // The default item (drawn bold, taken by a double click on the menu); false beyond the items.
    bool SetDefaultItem(int position);
    // Its position, -1 when there is none.
    int GetDefaultItem() const { return m_default; }

    // Shows the popup with its top-left corner (or, with TPM_BOTTOMALIGN, its bottom-left
    // corner) at the screen point and waits for a choice. With TPM_RETURNCMD the chosen id is
    // returned; otherwise it is posted to the owner as WM_COMMAND and the result is non-zero
    // when an item was chosen. 0 when the menu was dismissed.
    int TrackPopupMenu(unsigned flags, int x, int y, MessageTarget* owner) const;

    // The seam: while a script is installed, it takes the place of the person at the menu and
    // returns the id chosen (0: dismissed). Returns the script it replaced.
    using Script = std::function<int(const PopupMenu& menu, QPoint at, unsigned flags)>;
    static Script setScript(Script script);

private:
    MenuPopupSpec m_spec;
    int m_default = -1;
};

// A loaded menu resource (CMenu).
class Menu {
public:
    // False for an unknown number; the menu loaded before stays.
    bool LoadMenu(int id);
    bool IsLoaded() const { return !m_popups.empty(); }
    // Null beyond the popups.
    PopupMenu* GetSubMenu(int position) const;
    void DestroyMenu() { m_popups.clear(); }

private:
    std::vector<std::unique_ptr<PopupMenu>> m_popups;
};

// Installs a popup script for its lifetime: each popup shown takes the next answer (an id, or 0
// to dismiss it); once the answers run out, popups are dismissed. Records what was shown.
class ScriptedPopupMenus {
public:
    struct Shown {
        QStringList items;
        int defaultItem = -1;
        QPoint at;
        unsigned flags = 0;
    };
    explicit ScriptedPopupMenus(std::vector<int> answers = {});
    ~ScriptedPopupMenus();
    ScriptedPopupMenus(const ScriptedPopupMenus&) = delete;
    ScriptedPopupMenus& operator=(const ScriptedPopupMenus&) = delete;
    void add(int answer) { m_answers.push_back(answer); }
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    std::vector<int> m_answers;
    std::size_t m_next = 0;
    std::vector<Shown> m_shown;
    PopupMenu::Script m_previous;
};

}  // namespace platform::ui
