/*
 * Adds no behaviour to CheckTree; only construction and destruction are defined.
 */
#include "common/windows/GenericTree.h"

CGenericTree::CGenericTree(QWidget* parent) : CheckTree(parent) {}

CGenericTree::~CGenericTree() = default;
