// The floor of maf's start-up, for bench/startup.sh: a program that links
// what every run of maf loads (the C++ library, and ICU's common library
// for the code pages) and does nothing else.
#include <unicode/uversion.h>

#include <cstdio>

int main() {
  // A call into ICU, so that no linker leaves the library out as unused.
  UVersionInfo version;
  u_getVersion(version);
  std::printf("ICU %d\n", version[0]);
}
