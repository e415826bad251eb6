// Leaves a pattern on the stack below the caller, where the locals of the
// calls to come will lie, so that a buffer the plug-in forgets to clear
// shows the pattern instead of a lucky zero.
#ifndef TARVIMOTOR_SOILED_STACK_H
#define TARVIMOTOR_SOILED_STACK_H

void SoilStack();

#endif
