/*
 * Hands the whole program to RunViewer; its status becomes the exit status.
 */
#include "viewer/start_up.h"

int main() { return RunViewer(); }
