// The stand-in for the bundle's executable: a Mach-O program that loads one
// library besides the system's, the one the check links it against.
int library_answer(void);

int main(void) { return library_answer(); }
