#include "settings/app_settings.h"

int main() {
  (void)kestrova::settings::app_settings();
  return 0;
}
