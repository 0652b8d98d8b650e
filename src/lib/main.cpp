#include "lib/run_app.hpp"

int main() { vc::run_app(); }
