#pragma once

// Makes every MenuList's entries menu items of their own to assistive
// technology, each made only when asked for, and belonging to the menu's
// entry that holds the list. Once is enough; again does nothing.
void MakeMenuListAccessible();
