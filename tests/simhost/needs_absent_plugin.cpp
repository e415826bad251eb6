// A plug-in that needs absent_helper.dll, which is not where Windows looks:
// the simulator must name it when loading fails.
extern "C" __declspec(dllimport) int AbsentHelperValue(void);

extern "C" __declspec(dllexport) int NeedsAbsentHelper(void) { return AbsentHelperValue(); }
