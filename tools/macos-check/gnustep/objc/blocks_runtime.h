// GNUstep asks for the block runtime under libobjc2's name; Debian's
// libblocksruntime-dev installs it as <Block.h>.
#include <Block.h>
