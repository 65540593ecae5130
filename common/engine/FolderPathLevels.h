// The levels of a folder path below a store's root folder, as the folder opening walks them:
// "Inbox\Projects\" has the levels Inbox and Projects. A level counts only when a "\" follows
// it, and a path that begins with "\" has none.
#pragma once

#include <QString>

int CountPathLevels(const QString& path);

// The text of level n (0 first); empty when the path has no such level.
QString GetPathLevel(const QString& path, int n);
