// The floor of maf's start-up, for bench/startup.sh: a program that links
// what every run of maf loads (the C++ library and its runtime) and does
// nothing else.
#include <iostream>
#include <string>

int main() {
  // A use of the C++ library, so that no linker leaves it out as unused.
  std::cout << std::string("floor") << '\n';
}
