#pragma once
// The nested wait cursor: the first StartWait remembers the screen cursor and shows the
// hourglass, each further one only counts; the StopWait that brings the count back to 0
// restores the cursor, and calls beyond the count do nothing.
void StartWait();
void StopWait();
int WaitNesting();
