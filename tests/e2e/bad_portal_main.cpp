// The app built for a portal address that the URL parser rejects.
#include "app/run_app.h"

int main() { kestrova::app::run_app("https://exa mple.org/login", "exa mple.org"); }
