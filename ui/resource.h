// Resource, control and command numbers of the configuration dialog and
// the plug-in's menu. Included by the resource script and the dialog code.
#ifndef TARVIMOTOR_RESOURCE_H
#define TARVIMOTOR_RESOURCE_H

#define IDD_CONFIGURATION 103
#define IDM_CONFIGURATION 40700

#define IDC_DRIVE_EAST 1000
#define IDC_HALT       1001
#define IDC_DRIVE_WEST 1002
#define IDC_STEP_EAST  1003
#define IDC_STEPS      1004
#define IDC_STEP_WEST  1005
#define IDC_AUTO_DRIVE 1006
#define IDC_STORE      1007
#define IDC_POSITION   1008
#define IDC_GOTO       1009
#define IDC_LINK_SAVE  1010

#define IDC_GROUP      -1

#endif
