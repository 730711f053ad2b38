#pragma once

// Each page host may only go where the program has just sent it: the flag is
// set right before the program's own Navigate call and cleared by the next
// completed document.
extern bool MainNavigateAllowed;
extern bool FullScreenNavigateAllowed;
