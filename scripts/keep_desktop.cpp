// keep_desktop: stays on the Wine session's desktop until the session ends.
// Wine starts explorer.exe for the desktop when the first program needs
// the desktop window, hands it that program's stderr, and ends it a second
// after the last program has left the desktop; the next one starts it
// again. With this program on the desktop from the start of a session,
// explorer starts once, with this program's handles, and stays. Once the
// desktop is there, it says "ready" on its standard output and closes it:
// the session waits for that line before its command starts, so that no
// program of the command starts explorer with its own handles (a test's
// output pipe that explorer would hold open until the session ends).
#include <windows.h>

int main()
{
    GetDesktopWindow();
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    WriteFile(out, "ready\n", 6, &written, nullptr);
    CloseHandle(out);
    Sleep(INFINITE);
    return 0;
}
