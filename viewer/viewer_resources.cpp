/*
 * Registers the bundled resources at most once, guarded by a static flag.
 */
#include "viewer/viewer_resources.h"

extern "C" void qb_viewer_register_resource(void);

void RegisterViewerResources() {
  static bool registered = false;
  if (registered) return;
  qb_viewer_register_resource();
  registered = true;
}
