// The suite's shared windows and controls: the check-box tree that pages and pickers attach to
// their template trees.
#pragma once

#include "platform/ui/TreeCtrl.h"

// A tree with two-state check boxes (state image 1 unchecked, 2 checked) that tells its parent
// window of every change with WM_APP_TREE_CHECK_CHANGED: sent on a click on a state icon, which
// toggles at button-down and is undone by a zero reply; posted on the space bar, after which the
// tree ignores mouse and keys until the parent's handler sets m_bCheckEnabled back to 1. Ticking
// an item ticks nothing else.
class CGenericTree : public platform::ui::CheckTree {
    Q_OBJECT
public:
    explicit CGenericTree(QWidget* parent = nullptr);
    ~CGenericTree() override;
};
