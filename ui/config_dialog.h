#ifndef TARVIMOTOR_CONFIG_DIALOG_H
#define TARVIMOTOR_CONFIG_DIALOG_H

#include <stdint.h>
#include <windows.h>

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows a new slot in the open dialog's Position box (when one is open), so
// that the box never holds a slot the dish has left.
void ShowPositionInOpenDialog(uint8_t slot);

// Shows the running instance's Position, Steps and Auto Drive in the open
// dialog (when one is open and the plug-in runs).
void ShowSettingsInOpenDialog();

#endif
