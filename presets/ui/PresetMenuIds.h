#pragma once

namespace quorvane
{

// Item identifiers of the LIKE menu and the preset list menu's folder items.
inline constexpr int unlikeMenuId = 102000;
inline constexpr int newFolderMenuId = 100999;
inline constexpr int firstFolderMenuId = 101000; // + the folder's index in the folder list
inline constexpr int maxFolderMenuItems = 400;

} // namespace quorvane
