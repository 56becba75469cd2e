// A shared module without the entry points of a filter module.

extern "C" __attribute__((visibility("default"))) int VtNotAFilterModule() { return 1; }
