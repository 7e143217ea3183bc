// The stand-in for a library the executable loads: inside the bundle, or a
// package manager's outside it.
int library_answer(void) { return 0; }
