/*
 * Declares the dialog procedure, whose address also identifies open configuration dialogs.
 */
#ifndef TARVIMOTOR_CONFIG_DIALOG_H
#define TARVIMOTOR_CONFIG_DIALOG_H

#include <windows.h>

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
