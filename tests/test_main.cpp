#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <gtest/gtest.h>

// A crash anywhere in the test program, the plug-in included, ends it at
// once with a line that says so, instead of waiting in a crash dialog.
static LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    fprintf(stderr, "\nCRASH: exception 0x%08lX at address %p\n", info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 99);
    return EXCEPTION_EXECUTE_HANDLER;
}

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    // Plain LF line ends, so that test names listed through Wine carry no
    // carriage return.
    _setmode(_fileno(stdout), _O_BINARY);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
