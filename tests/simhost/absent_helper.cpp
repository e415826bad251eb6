// A helper DLL that is built away from the test programs, so that a plug-in
// that needs it cannot find it (needs_absent_plugin).
extern "C" __declspec(dllexport) int AbsentHelperValue(void) { return 7; }
