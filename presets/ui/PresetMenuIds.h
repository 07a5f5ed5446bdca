#pragma once

namespace quorvane
{

// Item identifiers of the LIKE menu and the preset list menu. A preset item is its list index + 1.
inline constexpr int unlikeMenuId = 102000;
inline constexpr int newFolderMenuId = 100999;
inline constexpr int firstFolderMenuId = 101000; // + the folder's index in the folder list
inline constexpr int maxFolderMenuItems = 400;
inline constexpr int lastFolderMenuId = 101499;

inline constexpr int initMenuId = 100000;
inline constexpr int openFolderMenuId = 100001;
inline constexpr int gridViewMenuId = 100002;
inline constexpr int partnersMenuId = 100005;
inline constexpr int packsMenuId = 100006;
inline constexpr int noUserPresetsHintId = -1;
inline constexpr int noLikesHintId = -3;

} // namespace quorvane
