// keep_desktop: stays on the Wine session's desktop until the session ends.
// Wine starts explorer.exe for the desktop when the first program needs
// the desktop window, hands it that program's stderr, and ends it a second
// after the last program has left the desktop; the next one starts it
// again. With this program on the desktop from the start of a session,
// explorer starts once, with this program's handles, and stays.
#include <windows.h>

int main()
{
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
